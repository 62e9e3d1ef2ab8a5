// The sensor chart: the readings stored in the database for a period
// (?from=&to=, Unix seconds of the first and the last day), one curve per
// sensor, drawn with dygraphs from the web folder.
(function () {
  'use strict';

  var DAY = 86400;
  var graph = null;

  function $(id) { return document.getElementById(id); }

  function isoDay(seconds) {
    return new Date(seconds * 1000).toISOString().slice(0, 10);
  }

  function unixDay(value) {
    var p = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value || '');
    return p ? Date.UTC(+p[1], +p[2] - 1, +p[3]) / 1000 : NaN;
  }

  function note(text, error) {
    var n = $('chartnote');
    n.textContent = text;
    n.classList.toggle('error', !!error);
  }

  // {"id": {"label": "...", "data": [[ms, value], ...], "readings": [n, ...]}, ...}
  // as rows of one time axis, a column per sensor (gaps where a sensor has no
  // reading). Over a long period a point is the lowest or highest of a bucket
  // of readings, and "readings" says how many: kept per row and column.
  function toRows(series) {
    var ids = Object.keys(series);
    var byTime = new Map();
    var countsByTime = new Map();
    var points = 0, readings = 0, most = 1;
    ids.forEach(function (id, column) {
      var counts = series[id].readings || [];
      (series[id].data || []).forEach(function (point, i) {
        var t = Number(point[0]);
        if (!byTime.has(t)) {
          byTime.set(t, new Array(ids.length).fill(null));
          countsByTime.set(t, new Array(ids.length).fill(1));
        }
        var n = Number(counts[i] || 1);
        byTime.get(t)[column] = Number(point[1]);
        countsByTime.get(t)[column] = n;
        points += 1;
        readings += n;
        most = Math.max(most, n);
      });
    });
    var times = Array.from(byTime.keys()).sort(function (a, b) { return a - b; });
    return {
      labels: ['Time'].concat(ids.map(function (id) { return series[id].label || id; })),
      rows: times.map(function (t) { return [new Date(t)].concat(byTime.get(t)); }),
      counts: times.map(function (t) { return countsByTime.get(t); }),
      points: points,
      most: most
    };
  }

  function plural(n, word) { return n.toLocaleString('en-US') + ' ' + word + (n === 1 ? '' : 's'); }

  // The legend's value of a point, with the readings it stands for.
  function valueText(counts) {
    return function (y, opts, seriesName, g, row, col) {
      var text = String(Math.round(y * 1000) / 1000); // the values carry at most three decimals
      var n = counts[row] && col > 0 ? counts[row][col - 1] : 1;
      return n > 1 ? text + ' (low or high of ' + plural(n, 'reading') + ')' : text;
    };
  }

  function draw(from, to) {
    note('Loading...', false);
    location.hash = 'from=' + from + '&to=' + to;
    fetch('chart.html?from=' + from + '&to=' + to, { cache: 'no-store', credentials: 'same-origin' })
      .then(function (r) { if (!r.ok) throw new Error('HTTP ' + r.status); return r.text(); })
      .then(function (text) {
        var series;
        try {
          series = JSON.parse(text);
        } catch (e) {
          throw new Error(text.trim() || 'The database gave no answer');
        }
        if (series.Database) {
          // The server's own word: not connected, or nothing in the period.
          note(series.Database.label, /not connected/i.test(series.Database.label));
          if (graph) { graph.destroy(); graph = null; }
          return;
        }
        var table = toRows(series);
        if (!table.rows.length) {
          note('No results returned for selected period', false);
          return;
        }
        var sensors = table.labels.length - 1;
        note(table.most > 1
          ? plural(table.points, 'point') + ' of ' + sensors + ' sensor(s): each the lowest or highest of up to ' +
            plural(table.most, 'reading')
          : plural(table.points, 'reading') + ' of ' + sensors + ' sensor(s)', false);
        if (graph) graph.destroy();
        graph = new Dygraph($('chart'), table.rows, {
          labels: table.labels,
          labelsDiv: $('chartlabels'),
          labelsSeparateLines: false,
          legend: 'always',
          connectSeparatedPoints: true,
          ylabel: 'Temperature',
          strokeWidth: 1.5,
          drawPoints: table.rows.length < 200,
          showRangeSelector: table.rows.length > 50,
          axes: { y: { valueFormatter: valueText(table.counts) } }
        });
      })
      .catch(function (e) { note(String(e.message || e), true); });
  }

  function start() {
    var m = /from=(-?\d+)&to=(-?\d+)/.exec(location.hash + '&' + location.search);
    var today = Math.floor(Date.now() / 1000 / DAY) * DAY;
    var from = m ? Number(m[1]) : today - 6 * DAY;
    var to = m ? Number(m[2]) : today;
    $('chartfrom').value = isoDay(from);
    $('chartto').value = isoDay(to);
    $('period').addEventListener('submit', function (e) {
      e.preventDefault();
      var f = unixDay($('chartfrom').value), t = unixDay($('chartto').value);
      if (isNaN(f) || isNaN(t)) { note('Set dates first!', true); return; }
      draw(f, t);
    });
    draw(from, to);
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
