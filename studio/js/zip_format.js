// What the zip writer and reader share of the format: the records'
// signatures and sizes, the two methods, the flag for UTF-8 names.

export const LOCAL_SIGNATURE = 0x04034b50;
export const CENTRAL_SIGNATURE = 0x02014b50;
export const END_SIGNATURE = 0x06054b50;
export const LOCAL_SIZE = 30; // a local header before its name and extra field
export const CENTRAL_SIZE = 46; // a directory entry before its name, extra field and comment
export const END_SIZE = 22; // the end of the central directory before its comment
export const STORED = 0;
export const DEFLATED = 8;
export const UTF8_NAMES = 0x0800;
