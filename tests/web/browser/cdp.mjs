// A small DevTools-protocol client for Debian's chromium over a pipe (no
// packages needed): a browser, and tabs of their own that answer the
// server's login question, evaluate script, click like a pointer and take
// screenshots.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

export const DESKTOP = { width: 1280, height: 900, mobile: false, scale: 1 };
export const PHONE = { width: 390, height: 844, mobile: true, scale: 2 };

export function log(line) { process.stdout.write(line + '\n'); }
export function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }

let failures = 0;
export function check(ok, what) {
  log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures += 1;
}

export class Browser {
  constructor(chromium, profile) {
    this.proc = spawn(chromium, [
      '--no-sandbox', '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--hide-scrollbars', '--remote-debugging-pipe',
      '--user-data-dir=' + profile, 'about:blank',
    ], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = new Set();
    this.stderr = '';
    this.proc.stderr.on('data', (d) => { this.stderr = (this.stderr + d).slice(-4000); });
    let pending = Buffer.alloc(0);
    this.proc.stdio[4].on('data', (chunk) => {
      pending = Buffer.concat([pending, chunk]);
      for (let end; (end = pending.indexOf(0)) >= 0;) {
        const message = JSON.parse(pending.subarray(0, end).toString('utf8'));
        pending = pending.subarray(end + 1);
        this.dispatch(message);
      }
    });
  }

  dispatch(message) {
    const waiter = message.id !== undefined ? this.waiting.get(message.id) : undefined;
    if (waiter) {
      this.waiting.delete(message.id);
      if (message.error) waiter.reject(new Error(waiter.method + ': ' + message.error.message));
      else waiter.resolve(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    this.proc.stdio[3].write(JSON.stringify(message) + '\0');
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject, method });
      setTimeout(() => {
        if (this.waiting.delete(id)) reject(new Error(method + ': no answer from the browser'));
      }, 30000);
    });
  }

  async close() {
    try { await this.send('Browser.close'); } catch (e) { /* already gone */ }
    setTimeout(() => this.proc.kill('SIGKILL'), 3000).unref();
  }
}

// A tab of its own (own cookies and credentials) that answers the server's
// login question with the given user.
export class Page {
  static async open(browser, user, password, size) {
    const { browserContextId } = await browser.send('Target.createBrowserContext');
    const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank', browserContextId });
    const { sessionId } = await browser.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(browser, sessionId, user, password);
    await page.send('Fetch.enable', { handleAuthRequests: true, patterns: [{ urlPattern: '*' }] });
    await page.send('Runtime.enable');
    await page.send('Page.enable');
    await page.resize(size);
    return page;
  }

  constructor(browser, sessionId, user, password) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.errors = [];
    this.logins = 0;
    browser.listeners.add((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === 'Fetch.requestPaused') {
        this.send('Fetch.continueRequest', { requestId: m.params.requestId }).catch(() => {});
      } else if (m.method === 'Fetch.authRequired') {
        this.logins += 1;
        this.send('Fetch.continueWithAuth', {
          requestId: m.params.requestId,
          authChallengeResponse: { response: 'ProvideCredentials', username: user, password },
        }).catch(() => {});
      } else if (m.method === 'Runtime.exceptionThrown') {
        this.errors.push(m.params.exceptionDetails.exception?.description || m.params.exceptionDetails.text);
      }
    });
  }

  send(method, params) { return this.browser.send(method, params, this.sessionId); }

  async resize(size) {
    await this.send('Emulation.setDeviceMetricsOverride', {
      width: size.width, height: size.height, deviceScaleFactor: size.scale, mobile: size.mobile,
    });
    if (size.mobile) await this.send('Emulation.setTouchEmulationEnabled', { enabled: true });
  }

  async goto(url) { await this.send('Page.navigate', { url }); }

  async eval(expression) {
    const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error('in the page: ' + (r.exceptionDetails.exception?.description || r.exceptionDetails.text));
    return r.result.value;
  }

  async waitFor(expression, what, ms = 20000) {
    const until = Date.now() + ms;
    let last;
    while (Date.now() < until) {
      try {
        last = await this.eval(expression);
        if (last) return last;
      } catch (e) { last = e.message; }
      await sleep(150);
    }
    throw new Error('timed out waiting for ' + what + ' (last: ' + JSON.stringify(last) + ')');
  }

  // A real pointer click in the middle of the element.
  async click(selector) {
    const point = await this.eval(`(() => {
      const e = document.querySelector(${JSON.stringify(selector)});
      if (!e) return null;
      e.scrollIntoView({ block: 'center', inline: 'center' });
      const r = e.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    })()`);
    if (!point) throw new Error('nothing to click at ' + selector);
    for (const type of ['mouseMoved', 'mousePressed', 'mouseReleased']) {
      await this.send('Input.dispatchMouseEvent', { type, x: point.x, y: point.y, button: 'left', clickCount: 1 });
    }
  }

  async screenshot(outDir, name) {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png', captureBeyondViewport: false });
    const file = path.join(outDir, name);
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
    log('screenshot ' + file);
  }
}

// Runs `steps` with a fresh browser whose profile lives in outDir, and
// exits 0 when every check held.
export async function runInBrowser(chromium, outDir, steps) {
  fs.mkdirSync(outDir, { recursive: true });
  const profile = path.join(outDir, 'profile');
  const browser = new Browser(chromium, profile);
  const exited = new Promise((resolve) => browser.proc.on('exit', resolve));
  try {
    await browser.send('Browser.getVersion').then((v) => log('browser ' + v.product));
    await steps(browser);
  } catch (e) {
    failures += 1;
    log('FAIL ' + e.message);
    if (browser.stderr) log('browser said: ' + browser.stderr.trim().split('\n').slice(-5).join(' | '));
  } finally {
    await browser.close();
    await Promise.race([exited, sleep(5000)]);
    fs.rmSync(profile, { recursive: true, force: true });
  }
  log(failures ? failures + ' check(s) failed' : 'all checks passed');
  process.exit(failures ? 1 : 0);
}
