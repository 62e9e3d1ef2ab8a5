// Drives Debian's chromium through the controller's web page: logs in with
// HTTP credentials, watches the live states, switches a relay by clicking its
// place on the picture, checks that a guest is refused, opens the sensor
// chart, and saves screenshots at desktop and phone widths.
//
//   node drive_page.mjs CHROMIUM BASE_URL OUT_DIR ADMIN_PASSWORD GUEST_PASSWORD
//
// Prints one line per step; exits 0 when every check holds, 1 otherwise.
import { DESKTOP, PHONE, Page, check, log, runInBrowser, sleep } from './cdp.mjs';

const [chromium, baseUrl, outDir, adminPassword, guestPassword] = process.argv.slice(2);
const ADMIN = 'qorvtelbu';
const GUEST = 'pelto';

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
  await page.screenshot(outDir, 'page-desktop.png');

  // The garden's picture from the navigation.
  await page.click('#navigation a[id="2"]');
  await page.waitFor(`document.querySelector('.spot.relay[data-name="Relay9"]') !== null`, 'the garden picture');
  await page.waitFor(`document.getElementById('image').naturalWidth > 0`, 'the garden picture loaded');
  check(true, 'the garden picture comes with its own relays');
  await page.screenshot(outDir, 'page-desktop-garden.png');

  // The page at phone width: nothing wider than the screen.
  await page.resize(PHONE);
  await page.click('#navigation a[id="1"]');
  await page.waitFor(`document.querySelector('.spot.relay[data-name="Relay1"]') !== null`, 'the house again');
  await sleep(300);
  const overflow = await page.eval(`document.documentElement.scrollWidth - window.innerWidth`);
  check(overflow <= 0, 'no sideways scrolling at phone width (overflow ' + overflow + ' px)');
  await page.eval(`window.scrollTo(0, 0)`);
  await page.screenshot(outDir, 'page-phone.png');

  // The sensor chart page answers (the chart itself: drive_chart.mjs).
  await page.resize(DESKTOP);
  await page.goto(baseUrl + 'chart.html');
  const note = await page.waitFor(`(() => { const n = document.getElementById('chartnote');
      return n && !/Loading|Choose/.test(n.textContent) ? n.textContent : ''; })()`, 'the chart to load', 20000);
  const drawn = await page.eval(`document.querySelectorAll('#chart canvas').length`);
  check(/readings of/.test(note) ? drawn > 0 : !/error|HTTP/i.test(note), 'the chart page answers: ' + note + ' (' + drawn + ' canvases)');
  await page.screenshot(outDir, 'chart-demo.png');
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
  await page.screenshot(outDir, 'page-phone-guest.png');
  check(page.errors.length === 0, 'no script errors as a guest' + (page.errors.length ? ': ' + page.errors.join(' | ') : ''));
}

runInBrowser(chromium, outDir, async (browser) => {
  await adminSession(browser);
  await guestSession(browser);
});
