// The sensor chart page in Debian's chromium: from the page's "Filter" with
// two dates to chart.html, whose script asks the server for ?from=&to= and
// draws one curve per sensor with the vendored chart library (no internet).
//
//   node drive_chart.mjs CHROMIUM BASE_URL OUT_DIR PASSWORD
import { DESKTOP, PHONE, Page, check, log, runInBrowser } from './cdp.mjs';

const [chromium, baseUrl, outDir, password] = process.argv.slice(2);

runInBrowser(chromium, outDir, async (browser) => {
  const page = await Page.open(browser, 'qorvtelbu', password, DESKTOP);
  await page.goto(baseUrl);
  await page.waitFor(`document.getElementById('filter') !== null && document.getElementById('from').type === 'date'`, 'the page');
  check(await page.eval(`!document.body.innerText.includes('{%')`), 'no placeholder shows on a page without pictures');
  // No dates: the page says so and stays.
  await page.click('#filter');
  check(await page.eval(`getComputedStyle(document.getElementById('filterror')).display !== 'none'`), 'without dates the filter asks for them');
  await page.eval(`document.getElementById('from').value = '2026-03-01'; document.getElementById('to').value = '2026-03-02'; true`);
  await page.click('#filter');
  const note = await page.waitFor(`location.pathname.endsWith('chart.html') && document.querySelectorAll('#chart canvas').length
      ? document.getElementById('chartnote').textContent : ''`, 'the chart drawn', 20000);
  check(/readings of 2 sensor/.test(note), 'the chart says what it drew: ' + note);
  const asked = await page.eval(`performance.getEntriesByType('resource').map((e) => e.name).filter((n) => n.includes('?from=')).join(' ')`);
  check(asked.includes('from=1772323200&to=1772409600'), 'it asked for the chosen days: ' + asked);
  const legend = await page.eval(`document.getElementById('chartlabels').textContent`);
  check(/Hall/.test(legend) && /Boiler/.test(legend), 'both sensors are in the legend: ' + legend);
  const external = await page.eval(`performance.getEntriesByType('resource').map((e) => e.name).filter((n) => !n.startsWith(location.origin)).join(' ')`);
  check(external === '', 'nothing is loaded from elsewhere' + (external ? ': ' + external : ''));
  await page.screenshot(outDir, 'chart-desktop.png');

  // A month: each point is the lowest or highest of a bucket of readings,
  // and the page says how many.
  await page.goto(baseUrl);
  await page.waitFor(`document.getElementById('filter') !== null`, 'the page again');
  await page.goto(baseUrl + 'chart.html#from=1772323200&to=1774915200');
  const monthNote = await page.waitFor(`document.querySelectorAll('#chart canvas').length
      && /lowest or highest/.test(document.getElementById('chartnote').textContent)
      ? document.getElementById('chartnote').textContent : ''`, 'the month drawn');
  check(/up to 60 readings/.test(monthNote), 'the chart says how many readings a point stands for: ' + monthNote);
  const box = JSON.parse(await page.eval(`document.getElementById('chart').scrollIntoView();
      JSON.stringify(document.querySelector('#chart canvas').getBoundingClientRect())`));
  for (const dx of [0, 7]) // the mouse over the middle of the chart
    await page.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: Math.round(box.x + box.width / 2 + dx), y: Math.round(box.y + box.height / 2) });
  const pointLegend = await page.waitFor(`/[0-9]/.test(document.getElementById('chartlabels').textContent)
      ? document.getElementById('chartlabels').textContent : ''`, 'the legend of one point');
  check(/of 60 readings/.test(pointLegend), 'a point shows the readings it stands for: ' + pointLegend);
  await page.screenshot(outDir, 'chart-month.png');
  await page.resize(PHONE);
  await page.goto(baseUrl + 'chart.html#from=1772323200&to=1772409600');
  await page.waitFor(`document.querySelectorAll('#chart canvas').length > 0`, 'the chart at phone width');
  const overflow = await page.eval(`document.documentElement.scrollWidth - window.innerWidth`);
  check(overflow <= 0, 'no sideways scrolling at phone width (overflow ' + overflow + ' px)');
  await page.screenshot(outDir, 'chart-phone.png');
  check(page.errors.length === 0, 'no script errors' + (page.errors.length ? ': ' + page.errors.join(' | ') : ''));
  log('chart checked');
});
