// Drives Debian's chromium through the controller's web page over the
// DevTools protocol on a pipe (no packages needed): logs in with HTTP
// credentials, watches the live states, switches a relay by clicking its
// place on the picture, checks that a guest is refused, opens the sensor
// chart, and saves screenshots at desktop and phone widths.
//
//   node drive_page.mjs CHROMIUM BASE_URL OUT_DIR ADMIN_PASSWORD GUEST_PASSWORD
//
// Prints one line per step; exits 0 when every check holds, 1 otherwise.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const [chromium, baseUrl, outDir, adminPassword, guestPassword] = process.argv.slice(2);
const ADMIN = 'qorvtelbu';
const GUEST = 'pelto';
const DESKTOP = { width: 1280, height: 900, mobile: false, scale: 1 };
const PHONE = { width: 390, height: 844, mobile: true, scale: 2 };

function log(line) { process.stdout.write(line + '\n'); }
function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }

class Browser {
  constructor(profile) {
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
class Page {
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

  async screenshot(name) {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png', captureBeyondViewport: false });
    const file = path.join(outDir, name);
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
    log('screenshot ' + file);
  }
}

let failures = 0;
function check(ok, what) {
  log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures += 1;
}

const relayOn = (name) => `(() => { const s = document.querySelector('.spot.relay[data-name="${name}"]');
  const b = document.getElementById('${name}');
  return s && b ? (s.classList.contains('on') && b.checked ? 'on' : s.classList.contains('off') && !b.checked ? 'off' : '') : ''; })()`;

async function adminSession(browser) {
  const page = await Page.open(browser, ADMIN, adminPassword, DESKTOP);
  await page.goto(baseUrl);
  await page.waitFor(`document.body && document.body.dataset.update === 'ok'`, 'live states as the administrator', 30000);
  check(page.logins > 0, 'the server asked for the login and got it');

  // The picture of the first tab with its relays and sensors on it.
  const spots = await page.eval(`[...document.querySelectorAll('.spot')].map((s) => s.dataset.name).sort().join(' ')`);
  check(spots === '8FCDEF0123456710 A6A2B3C4D5E6F728 Relay1 Relay2 Relay3 Relay4 Relay5', 'the house shows its relays and sensors: ' + spots);
  const pictureWidth = await page.waitFor(`document.getElementById('image').naturalWidth`, 'the drawn picture');
  check(pictureWidth === 820, 'the drawn picture is loaded (' + pictureWidth + ' px)');

  // Live: several answers of ?update, and the readings shown are the live ones.
  const before = Number(await page.eval(`document.body.dataset.updates`));
  await page.waitFor(`Number(document.body.dataset.updates) >= ${before + 3}`, 'three more updates');
  const agree = await page.waitFor(`fetch('./?update', { cache: 'no-store' }).then((r) => r.json()).then((j) => {
      const shown = (id) => { const e = document.getElementById(id); return e ? e.querySelector('strong').textContent.trim() : ''; };
      const spot = (id) => { const e = document.querySelector('.spot.sensor[data-name="' + id + '"] .reading'); return e ? e.textContent : ''; };
      const ok = j.sensor.length === 3 && j.sensor.every((s) => shown(s[0]) === s[2].replace(/&deg;?/g, '\u00b0'));
      return ok && spot('A6A2B3C4D5E6F728') === shown('A6A2B3C4D5E6F728') ? j.sensor.map((s) => s[1] + ' ' + s[2]).join(', ') : '';
    })`, 'the readings on the page to match the live answer');
  check(!!agree, 'sensor readings on the page follow ?update: ' + agree);
  check(await page.eval(relayOn('Relay1')) === 'off', 'Relay1 starts OFF');

  // A click on the boiler's place on the picture switches it; the pump follows by its condition.
  await page.click('.spot.relay[data-name="Relay1"]');
  const feedback = await page.waitFor(`document.getElementById('sid_Relay1').textContent`, 'the switching feedback', 5000);
  check(/Switching|Relay1/i.test(feedback), 'the click shows feedback at once: ' + feedback);
  await page.waitFor(relayOn('Relay1') + ` === 'on'`, 'Relay1 shown ON', 10000);
  check(true, 'Relay1 is shown ON after the click');
  await page.waitFor(relayOn('Relay2') + ` === 'on'`, 'Relay2 shown ON (its condition follows Relay1)', 10000);
  check(true, 'Relay2 follows Relay1 by its condition');
  log('admin switched Relay1 ON');
  await page.screenshot('page-desktop.png');

  // The garden's picture from the navigation.
  await page.click('#navigation a[id="2"]');
  await page.waitFor(`document.querySelector('.spot.relay[data-name="Relay9"]') !== null`, 'the garden picture');
  await page.waitFor(`document.getElementById('image').naturalWidth > 0`, 'the garden picture loaded');
  check(true, 'the garden picture comes with its own relays');
  await page.screenshot('page-desktop-garden.png');

  // The page at phone width: nothing wider than the screen.
  await page.resize(PHONE);
  await page.click('#navigation a[id="1"]');
  await page.waitFor(`document.querySelector('.spot.relay[data-name="Relay1"]') !== null`, 'the house again');
  await sleep(300);
  const overflow = await page.eval(`document.documentElement.scrollWidth - window.innerWidth`);
  check(overflow <= 0, 'no sideways scrolling at phone width (overflow ' + overflow + ' px)');
  await page.eval(`window.scrollTo(0, 0)`);
  await page.screenshot('page-phone.png');

  // The sensor chart from the stored readings.
  await page.resize(DESKTOP);
  await page.goto(baseUrl + 'chart.html');
  const note = await page.waitFor(`(() => { const n = document.getElementById('chartnote');
      return n && !/Loading|Choose/.test(n.textContent) ? n.textContent : ''; })()`, 'the chart to load', 20000);
  const drawn = await page.eval(`document.querySelectorAll('#chart canvas').length`);
  check(/readings of/.test(note) ? drawn > 0 : !/error|HTTP/i.test(note), 'the chart page answers: ' + note + ' (' + drawn + ' canvases)');
  await page.screenshot('chart-desktop.png');
  check(page.errors.length === 0, 'no script errors as the administrator' + (page.errors.length ? ': ' + page.errors.join(' | ') : ''));
}

async function guestSession(browser) {
  const page = await Page.open(browser, GUEST, guestPassword, PHONE);
  await page.goto(baseUrl);
  await page.waitFor(`document.body && document.body.dataset.update === 'ok'`, 'live states as a guest', 30000);
  await page.waitFor(relayOn('Relay1') + ` === 'on'`, 'the guest to see Relay1 ON', 10000);
  // The switch in the relay list this time.
  await page.click('#Relay1');
  const message = await page.waitFor(`(() => { const m = document.getElementById('message'); return m && !m.hidden ? m.textContent : ''; })()`,
    'the refusal for the guest', 10000);
  check(/not allowed for guests/i.test(message), 'the guest is told: ' + message);
  const answer = await page.eval(`document.getElementById('sid_Relay1').textContent`);
  check(/not allowed/i.test(answer), 'the relay says it too: ' + answer);
  await sleep(2500);
  check(await page.eval(relayOn('Relay1')) === 'on', 'Relay1 stays ON after the refused click');
  log('guest was refused');
  await page.eval(`window.scrollTo(0, 0)`);
  await page.screenshot('page-phone-guest.png');
  check(page.errors.length === 0, 'no script errors as a guest' + (page.errors.length ? ': ' + page.errors.join(' | ') : ''));
}

async function main() {
  fs.mkdirSync(outDir, { recursive: true });
  const browser = new Browser(path.join(outDir, 'profile'));
  const exited = new Promise((resolve) => browser.proc.on('exit', resolve));
  try {
    await browser.send('Browser.getVersion').then((v) => log('browser ' + v.product));
    await adminSession(browser);
    await guestSession(browser);
  } catch (e) {
    failures += 1;
    log('FAIL ' + e.message);
    if (browser.stderr) log('browser said: ' + browser.stderr.trim().split('\n').slice(-5).join(' | '));
  } finally {
    await browser.close();
    await Promise.race([exited, sleep(5000)]);
    fs.rmSync(path.join(outDir, 'profile'), { recursive: true, force: true });
  }
  log(failures ? failures + ' check(s) failed' : 'all checks passed');
  process.exit(failures ? 1 : 0);
}

main();
