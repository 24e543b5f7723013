// The Win32 page dialog: a list of the non-empty pages and a scaled preview
// of the selected one.
#include <windows.h>

#include <stdlib.h>

#include "host_api.h"
#include "page_dialog_win.h"
#include "resource_ids.h"

namespace {

// A 24-bit top-down DIB section of width x height on the screen's device
// context; *bits receives its pixel memory. Null on failure.
HBITMAP CreateSection(HDC screen, int32_t width, int32_t height, void** bits) {
    BITMAPINFO info;
    ZeroMemory(&info, sizeof info);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows top to bottom
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    *bits = nullptr;
    HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, bits, nullptr, 0);
    if (section != nullptr && *bits == nullptr) {
        DeleteObject(section);
        section = nullptr;
    }
    return section;
}

// Stretches `source` (width x height) onto `target` (targetWidth x
// targetHeight) whole pixels at a time, so palette colours never blend.
void StretchSection(HDC screen, HBITMAP source, int32_t width, int32_t height, HBITMAP target, int32_t targetWidth,
                    int32_t targetHeight) {
    HDC from = CreateCompatibleDC(screen);
    HDC to = CreateCompatibleDC(screen);
    if (from != nullptr && to != nullptr) {
        HGDIOBJ oldFrom = SelectObject(from, source);
        HGDIOBJ oldTo = SelectObject(to, target);
        SetStretchBltMode(to, COLORONCOLOR);
        StretchBlt(to, 0, 0, targetWidth, targetHeight, from, 0, 0, width, height, SRCCOPY);
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
    }
    if (from != nullptr) DeleteDC(from);
    if (to != nullptr) DeleteDC(to);
}

HBITMAP RenderPreview(HDC screen, const StiImage* image, const uint8_t* indices, uint32_t width, uint32_t height,
                      int maxWidth, int maxHeight) {
    void* bits = nullptr;
    HBITMAP full = CreateSection(screen, (int32_t)width, (int32_t)height, &bits);
    if (full == nullptr) return nullptr;
    FillPreviewBits(indices, width, height, image->palette, (uint8_t*)bits);
    int32_t targetWidth = 0, targetHeight = 0;
    ScalePreview(width, height, maxWidth, maxHeight, &targetWidth, &targetHeight);
    void* targetBits = nullptr;
    HBITMAP target = CreateSection(screen, targetWidth, targetHeight, &targetBits);
    if (target != nullptr) {
        StretchSection(screen, full, (int32_t)width, (int32_t)height, target, targetWidth, targetHeight);
    }
    DeleteObject(full);
    return target;
}

}  // namespace

// Renders sub-image `index` scaled to fit maxWidth x maxHeight pixels; the
// caller owns the bitmap. Null when the page is empty or anything fails.
HBITMAP MakePreview(const StiImage* image, unsigned index, int maxWidth, int maxHeight) {
    uint8_t* indices = DecodePreviewIndices(image, index);
    if (indices == nullptr) return nullptr;
    const StiSubImage& sub = image->subImages[index];
    HBITMAP preview = nullptr;
    HDC screen = GetDC(nullptr);
    if (screen != nullptr) {
        preview = RenderPreview(screen, image, indices, sub.width, sub.height, maxWidth, maxHeight);
        ReleaseDC(nullptr, screen);
    }
    free(indices);
    return preview;
}

// Shows sub-image `index` in the preview control; an empty page or a
// failed preview leaves the control empty. The replaced bitmap is deleted.
void UpdatePreview(HWND dialog, const StiImage* image, int index) {
    HWND control = GetDlgItem(dialog, IDC_PREVIEW);
    if (control == nullptr) return;
    RECT area;
    if (!GetClientRect(control, &area)) return;
    HBITMAP preview = index >= 0 ? MakePreview(image, (unsigned)index, area.right, area.bottom) : nullptr;
    HBITMAP old = (HBITMAP)SendMessageA(control, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)preview);
    if (old != nullptr && old != preview) DeleteObject(old);
}

namespace {

void FillPageList(HWND list, const StiImage* image) {
    char text[pageTextCapacity];
    for (uint32_t i = 0; i < image->subImageCount; ++i) {
        if (!IsListedPage(image, i)) continue;
        FormatPageText(image, i, text, sizeof text);
        LRESULT position = SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)text);
        if (position >= 0) SendMessageA(list, LB_SETITEMDATA, (WPARAM)position, (LPARAM)i);
    }
}

// The sub-image of the selected entry, or -1 when nothing is selected.
int SelectedPage(HWND list) {
    LRESULT position = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (position == LB_ERR) return -1;
    return (int)SendMessageA(list, LB_GETITEMDATA, (WPARAM)position, 0);
}

void InitDialog(HWND dialog, PageDialogData* data) {
    SetWindowLongPtrA(dialog, GWLP_USERDATA, (LONG_PTR)data);
    HWND list = GetDlgItem(dialog, IDC_PAGE_LIST);
    FillPageList(list, data->image);
    int32_t position = PageListPosition(data->image, data->page);
    SendMessageA(list, LB_SETCURSEL, (WPARAM)(position >= 0 ? position : 0), 0);
    UpdatePreview(dialog, data->image, data->page);
}

// The bitmap shown last belongs to the dialog until it ends.
void ReleasePreview(HWND dialog) {
    HWND control = GetDlgItem(dialog, IDC_PREVIEW);
    if (control == nullptr) return;
    HBITMAP old = (HBITMAP)SendMessageA(control, STM_SETIMAGE, IMAGE_BITMAP, 0);
    if (old != nullptr) DeleteObject(old);
}

}  // namespace

INT_PTR CALLBACK PageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    PageDialogData* data = (PageDialogData*)GetWindowLongPtrA(dialog, GWLP_USERDATA);
    switch (message) {
        case WM_INITDIALOG:
            InitDialog(dialog, (PageDialogData*)lParam);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_PAGE_LIST) {
                // Other list notifications (a double-click among them) do
                // not end the dialog.
                if (HIWORD(wParam) != LBN_SELCHANGE || data == nullptr) return FALSE;
                int page = SelectedPage((HWND)lParam);
                if (page >= 0) UpdatePreview(dialog, data->image, page);
                return TRUE;
            }
            if (LOWORD(wParam) == IDOK) {
                int page = SelectedPage(GetDlgItem(dialog, IDC_PAGE_LIST));
                if (page >= 0 && data != nullptr) data->page = page;
                EndDialog(dialog, pageDialogOk);
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, pageDialogCancel);
                return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            ReleasePreview(dialog);
            return FALSE;
        default:
            return FALSE;
    }
}

int RunPageDialog(PageDialogData* data, intptr_t owner) {
    HMODULE module = nullptr;
    DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!GetModuleHandleExA(flags, (LPCSTR)(void*)&PluginMain, &module)) return pageDialogFailed;
    HWND window = owner != 0 ? (HWND)owner : GetActiveWindow();
    INT_PTR ended = DialogBoxParamA(module, MAKEINTRESOURCEA(IDD_SELECT_PAGE), window, PageProc, (LPARAM)data);
    return ended == pageDialogOk || ended == pageDialogCancel ? (int)ended : pageDialogFailed;
}
