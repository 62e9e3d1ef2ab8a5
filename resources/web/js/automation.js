// The controller's page: live relay states and sensor readings (?update once
// a second), switching a relay with a click on its switch or on its place in
// the picture (?id=RelayN), the pictures of the other tabs, and the way to
// the sensor chart.
(function () {
  'use strict';

  var POLL_MS = 1000;
  var TIMEOUT_MS = 6000;
  var relayState = {};     // "Relay3" -> true/false, as the last update said
  var pending = {};        // relays whose switch request is under way
  var guest = false;       // the server said switching is not allowed
  var spots = [];          // overlays on the shown picture
  var updates = 0;

  function $(id) { return document.getElementById(id); }

  // Texts of the server's answers carry a little markup of their own; they
  // are shown as text, never as markup.
  function plainText(html) {
    var doc = new DOMParser().parseFromString(String(html), 'text/html');
    return (doc.body.textContent || '').trim();
  }

  function degrees(text) {
    return String(text).replace(/&deg;?/g, '\u00b0');
  }

  function getJson(url) {
    var controller = new AbortController();
    var timer = setTimeout(function () { controller.abort(); }, TIMEOUT_MS);
    return fetch(url, { cache: 'no-store', credentials: 'same-origin', signal: controller.signal })
      .then(function (r) {
        clearTimeout(timer);
        if (!r.ok) throw new Error('HTTP ' + r.status);
        return r.text();
      })
      .then(function (text) { return text ? JSON.parse(text) : {}; });
  }

  function showMessage(text) {
    var box = $('message');
    if (!box) return;
    box.textContent = text;
    box.hidden = !text;
  }

  function setConnection(kind, text) {
    var c = $('connection');
    if (c) {
      c.className = 'connection ' + kind;
      c.textContent = text;
    }
    document.body.setAttribute('data-update', kind);
  }

  // ------------------------------------------------------------ pictures

  function areaCoords(area) {
    return (area.getAttribute('data-coords') || area.getAttribute('coords') || '')
      .split(',').map(function (v) { return parseInt(v, 10); });
  }

  function placeSpots() {
    var img = $('image');
    if (!img || !img.naturalWidth) return;
    var scale = img.clientWidth / img.naturalWidth;
    spots.forEach(function (s) {
      var c = s.coords;
      s.el.style.left = (c[0] * scale) + 'px';
      s.el.style.top = (c[1] * scale) + 'px';
      s.el.style.width = ((c[2] - c[0]) * scale) + 'px';
      s.el.style.height = ((c[3] - c[1]) * scale) + 'px';
    });
  }

  // The map's areas become overlays that follow the picture's size and show
  // each relay's state and each sensor's reading.
  function preparePicture() {
    var img = $('image');
    spots = [];
    if (!img) return;
    var wrap = document.createElement('div');
    wrap.className = 'pic-wrap';
    img.parentNode.insertBefore(wrap, img);
    wrap.appendChild(img);
    img.removeAttribute('usemap');
    var areas = document.querySelectorAll('#picture area');
    Array.prototype.forEach.call(areas, function (area) {
      area.removeAttribute('onclick');
      var title = area.getAttribute('title') || '';
      var isSensor = !/^Relay\d+$/.test(title);
      var el = document.createElement('div');
      el.className = 'spot ' + (isSensor ? 'sensor' : 'relay');
      el.setAttribute('data-name', title);
      el.tabIndex = 0;
      el.setAttribute('role', 'button');
      if (isSensor) {
        el.setAttribute('aria-label', 'Sensor ' + title);
        var reading = document.createElement('span');
        reading.className = 'reading';
        el.appendChild(reading);
        el.addEventListener('click', function () { showSensor(title); });
      } else {
        el.setAttribute('aria-label', 'Switch ' + title);
        var state = document.createElement('span');
        state.className = 'state';
        el.appendChild(state);
        el.addEventListener('click', function () { switchRelay(title); });
        el.addEventListener('keydown', function (e) {
          if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); switchRelay(title); }
        });
      }
      wrap.appendChild(el);
      spots.push({ el: el, coords: areaCoords(area), name: title, sensor: isSensor });
    });
    if (img.complete) placeSpots(); else img.addEventListener('load', placeSpots);
    paintSpots();
  }

  function paintSpots() {
    spots.forEach(function (s) {
      if (s.sensor) {
        var row = $(s.name);
        var value = row ? row.querySelector('strong') : null;
        s.el.querySelector('.reading').textContent = value ? value.textContent.trim() : '';
        s.el.classList.toggle('missing', !!(row && row.classList.contains('missing')));
        return;
      }
      var on = relayState[s.name];
      s.el.classList.toggle('on', on === true);
      s.el.classList.toggle('off', on === false);
      s.el.classList.toggle('busy', !!pending[s.name]);
      s.el.querySelector('.state').textContent = on === undefined ? '' : (on ? 'ON' : 'OFF');
    });
  }

  function showTab(link) {
    var n = link.id;
    Array.prototype.forEach.call(document.querySelectorAll('#navigation a'), function (a) {
      a.classList.toggle('active', a === link);
    });
    fetch('tmp/image' + encodeURIComponent(n) + '.txt', { cache: 'no-store', credentials: 'same-origin' })
      .then(function (r) { if (!r.ok) throw new Error('HTTP ' + r.status); return r.text(); })
      .then(function (map) {
        // The map file is the program's own: a picture and its areas.
        var doc = new DOMParser().parseFromString(map, 'text/html');
        var picture = $('picture');
        picture.textContent = '';
        Array.prototype.forEach.call(doc.body.childNodes, function (node) {
          picture.appendChild(document.importNode(node, true));
        });
        preparePicture();
      })
      .catch(function () { showMessage('The picture could not be loaded. Reload the page.'); });
  }

  // ------------------------------------------------------------ live state

  function applyUpdate(data) {
    updates += 1;
    document.body.setAttribute('data-updates', String(updates));
    if (data.responseerror !== undefined) {
      setConnection('stopped', plainText(data.responseerror) || 'Program is not running');
      return;
    }
    setConnection('ok', 'Live');
    (data.relay || []).forEach(function (r) {
      var name = r[0];
      var on = r[1] === '1' || r[1] === 1;
      relayState[name] = on;
      var box = $(name);
      if (box && box.type === 'checkbox' && !pending[name]) box.checked = on;
    });
    (data.sensor || []).forEach(function (s) {
      var row = $(s[0]);
      if (!row) return;
      var value = degrees(s[2]);
      var strong = row.querySelector('strong');
      if (strong) strong.textContent = ' ' + value;
      var first = row.firstChild;
      if (first && first.nodeType === 3) first.nodeValue = ' ' + s[1];
      row.classList.toggle('missing', /-100er/.test(value));
    });
    paintSpots();
  }

  function poll() {
    getJson('./?update')
      .then(applyUpdate)
      .catch(function () { setConnection('lost', 'Connection lost'); })
      .then(function () { setTimeout(poll, POLL_MS); });
  }

  // ------------------------------------------------------------ switching

  function relayItem(name) {
    var box = $(name);
    return box ? box.closest('li') : null;
  }

  function showAnswer(name, text, isError) {
    var sid = $('sid_' + name);
    if (!sid) return;
    sid.textContent = text;
    sid.classList.toggle('error', !!isError);
    sid.style.display = text ? 'block' : 'none';
    clearTimeout(sid._hide);
    if (text && !isError) sid._hide = setTimeout(function () { sid.style.display = 'none'; }, 6000);
  }

  function markGuest() {
    guest = true;
    showMessage('Switching relays is not allowed for guests. Log in as the administrator to switch them.');
    Array.prototype.forEach.call(document.querySelectorAll('.relays li'), function (li) { li.classList.add('guest'); });
  }

  function switchRelay(name) {
    if (pending[name]) return;
    pending[name] = true;
    var li = relayItem(name);
    if (li) li.classList.add('busy');
    showAnswer(name, 'Switching...', false);
    paintSpots();
    getJson('./?id=' + encodeURIComponent(name))
      .then(function (answer) {
        var text = plainText(answer.statusstring || '');
        var refused = /NOT ALLOWED FOR GUESTS/i.test(text);
        if (refused) markGuest();
        var failed = refused || /color:\s*red/i.test(answer.statusstring || '');
        showAnswer(name, refused ? 'Not allowed for guests' : text, failed);
      })
      .catch(function () { showAnswer(name, 'No answer from the controller', true); })
      .then(function () {
        delete pending[name];
        if (li) li.classList.remove('busy');
        var box = $(name);
        if (box && relayState[name] !== undefined) box.checked = relayState[name];
        paintSpots();
      });
  }

  function showSensor(id) {
    var row = $(id);
    if (!row) return;
    row.scrollIntoView({ block: 'nearest', behavior: 'smooth' });
    row.classList.add('flash');
    setTimeout(function () { row.classList.remove('flash'); }, 1500);
  }

  // Compatibility with maps that still call these.
  window.ClickOnArea = function (area) { switchRelay(area.title); return false; };
  window.ClickOnSensor = function (area) { showSensor(area.title); return false; };

  // ------------------------------------------------------------ wiring

  function toUnixDay(value) {
    var p = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value || '');
    return p ? Date.UTC(+p[1], +p[2] - 1, +p[3]) / 1000 : NaN;
  }

  function wire() {
    Array.prototype.forEach.call(document.querySelectorAll('.relays input[type=checkbox]'), function (box) {
      box.setAttribute('role', 'switch');
      box.addEventListener('click', function (e) {
        e.preventDefault(); // the switch moves when the controller says so
        switchRelay(box.id);
      });
    });
    Array.prototype.forEach.call(document.querySelectorAll('.relays a[id^="a"]'), function (a) {
      a.setAttribute('role', 'button');
      a.tabIndex = 0;
      a.title = 'Show the condition';
      a.addEventListener('click', function () {
        var info = $('d_' + a.id);
        if (info) info.style.display = info.style.display === 'none' ? 'block' : 'none';
      });
    });
    Array.prototype.forEach.call(document.querySelectorAll('#navigation a'), function (a, i) {
      a.href = a.id === 'ch' ? 'chart.html' : '#picture';
      if (a.id !== 'ch') {
        if (i === 0) a.classList.add('active');
        a.addEventListener('click', function (e) { e.preventDefault(); showTab(a); });
      }
    });
    var from = $('from'), to = $('to'), filter = $('filter');
    if (from && to && filter) {
      from.type = 'date';
      to.type = 'date';
      filter.addEventListener('click', function () {
        var f = toUnixDay(from.value), t = toUnixDay(to.value);
        var error = $('filterror');
        if (isNaN(f) || isNaN(t)) {
          if (error) error.style.display = 'block';
          return;
        }
        if (error) error.style.display = 'none';
        location.href = 'chart.html#from=' + f + '&to=' + t;
      });
    }
    window.addEventListener('resize', placeSpots);
    var picture = $('picture');
    if (picture && !$('image')) {
      // The first tab has no picture: its placeholder stays in the page.
      // Show the first tab that has one, if any.
      picture.textContent = '';
      var first = document.querySelector('#navigation a:not([id="ch"])');
      if (first) showTab(first);
    }
    preparePicture();
    poll();
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', wire);
  else wire();
})();
