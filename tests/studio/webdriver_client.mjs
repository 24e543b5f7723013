// A small W3C WebDriver client (the classic HTTP protocol) for
// WebKitWebDriver, which drives WebKitGTK's MiniBrowser: a session, a URL,
// scripts, elements, files for a file input, clicks.
import { spawn } from 'node:child_process';
import net from 'node:net';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

export class WebDriverSession {
  static async start(driverPath, capabilities) {
    const port = await freePort();
    const driver = spawn(driverPath, [`--port=${port}`], { stdio: ['ignore', 'ignore', 'inherit'] });
    const session = new WebDriverSession(driver, `http://127.0.0.1:${port}`);
    for (let attempt = 0; ; attempt++) {
      try {
        await session.send('GET', '/status');
        break;
      } catch (error) {
        if (attempt > 50) throw error;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
    const created = await session.send('POST', '/session', { capabilities: { alwaysMatch: capabilities } });
    session.id = created.sessionId;
    return session;
  }

  constructor(driver, base) {
    this.driver = driver;
    this.base = base;
    this.id = null;
  }

  async send(method, path, body) {
    const response = await fetch(this.base + path, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`WebDriver ${path}: ${answer.value && answer.value.message}`);
    return answer.value;
  }

  command(method, path, body) {
    return this.send(method, `/session/${this.id}${path}`, body);
  }

  goto(url) {
    return this.command('POST', '/url', { url });
  }

  // Runs `source`, the body of an async function of `args`; gives its value.
  evaluate(source, args = []) {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${source} })(...Array.prototype.slice.call(arguments, 0, -1))
        .then((value) => done({ value }), (error) => done({ error: String(error && error.stack || error) }));`;
    return this.command('POST', '/execute/async', { script, args }).then((result) => {
      if (result.error) throw new Error(result.error);
      return result.value;
    });
  }

  async find(css) {
    const found = await this.command('POST', '/element', { using: 'css selector', value: css });
    return found[ELEMENT];
  }

  async setFiles(css, paths) {
    const element = await this.find(css);
    await this.command('POST', `/element/${element}/value`, { text: paths.join('\n') });
  }

  // The element's own click(): WebKitWebDriver's pointer click at the
  // element's place does not always reach a button further down the page.
  async click(css) {
    const element = await this.find(css);
    await this.command('POST', '/execute/sync', { script: 'arguments[0].click();', args: [{ [ELEMENT]: element }] });
  }

  async close() {
    try {
      if (this.id) await this.command('DELETE', '');
    } finally {
      this.driver.kill();
    }
  }
}
