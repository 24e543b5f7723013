// The codec's thread: the WebAssembly build of the C interface runs here,
// so that no parse, decode or export ever holds up the page. Requests are
// {id, op, args}; answers {id, ok, result} or {id, ok: false, message};
// long work also sends {id, progress: {done, total, text}}.
import { Capi } from './capi.js';
import { OpenedFile } from './opened_file.js';
import { runJob } from './jobs.js';

const capiReady = Capi.load(self.createStiCapi);
const opened = new Map(); // file id -> OpenedFile, filled by "open", emptied by "close"
let nextFileId = 1;

const handlers = {
  checkSize(capi, { name, size }) {
    capi.checkFileSize(name, size);
    return [null, []];
  },

  // The inputs of sticonv export --recursive ROOT over these paths.
  plan(capi, { root, paths }) {
    return [capi.treePlan(root, '', paths), []];
  },

  limits(capi) {
    return [capi.limits(), []];
  },

  // The facts sticonv info gives (text and JSON, or its refusal), and the
  // file open for its pages when the codec takes it.
  open(capi, { bytes, name }) {
    const data = new Uint8Array(bytes);
    const facts = factsOf(capi, data, name);
    let file;
    try {
      file = new OpenedFile(capi, data);
    } catch (error) {
      return [{ file: 0, facts, openError: error.message }, []];
    }
    const id = nextFileId++;
    opened.set(id, file);
    return [{ file: id, facts, ...file.summary() }, []];
  },

  decode(capi, { file, page }) {
    const pixels = openedFile(file).decode(page);
    return [{ pixels }, [pixels.buffer]];
  },

  close(capi, { file }) {
    const found = opened.get(file);
    if (found) found.close();
    opened.delete(file);
    return [null, []];
  },

  async job(capi, args, progress) {
    const result = await runJob(capi, args, progress);
    return [result, result.bytes ? [result.bytes.buffer] : []];
  },
};

function factsOf(capi, data, name) {
  try {
    const text = capi.info(data, name, false);
    const json = capi.info(data, name, true);
    return { text: text.text, json: json.text, failure: text.failure, refusal: '' };
  } catch (error) {
    return { text: '', json: '', failure: '', refusal: error.message };
  }
}

function openedFile(id) {
  const file = opened.get(id);
  if (!file) throw new Error('The file is no longer open.');
  return file;
}

self.onmessage = async (event) => {
  const { id, op, args } = event.data;
  const progress = (done, total, text) => self.postMessage({ id, progress: { done, total, text } });
  try {
    const capi = await capiReady;
    const [result, transfer] = await handlers[op](capi, args, progress);
    self.postMessage({ id, ok: true, result }, transfer);
  } catch (error) {
    self.postMessage({ id, ok: false, message: error && error.message ? error.message : String(error) });
  }
};
