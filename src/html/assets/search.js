// The search box of a help site written by wrenbic-html, and the page's keys and views.
//
// The search data is in search/, split so that a query loads only the files its words need
// (see search_index.h): each file is a script that calls wrenbicSearchData, loaded with a
// script element, which works from disk (where a page may not fetch files) as from a server.
// A query loads search/index.js once, the word and citation files its words fall in, then
// the names and lines of the results it shows.
(function () {
  "use strict";
  var script = document.currentScript;
  var root = script ? script.getAttribute("src").replace(/search\.js$/, "") : "";
  var box = document.getElementById("search");
  var list = document.getElementById("results");
  if (!box || !list) return;
  var PAGE = 12;  // results shown at first, and more on each request

  // ---- Loading the data files ----
  var parts = {};     // "w3" -> its data, once loaded
  var asked = {};     // "w3" -> true, once its script element is made
  var failed = false;
  var loaded = [];    // the files loaded, in order (for the tests and measurements)
  var waiters = [];
  window.wrenbicSearchData = function (part, number, data) {
    parts[part === "index" ? "index" : part + number] = data;
  };
  function need(ids, done) {
    var missing = ids.filter(function (id) { return !(id in parts); });
    if (!missing.length) { done(); return true; }
    waiters.push({ ids: ids, done: done });
    missing.forEach(function (id) {
      if (asked[id]) return;
      asked[id] = true;
      var s = document.createElement("script");
      s.src = root + "search/" + id + ".js";
      s.onload = function () { loaded.push(s.src); wake(); };
      s.onerror = function () { failed = true; wake(); };
      document.head.appendChild(s);
    });
    return false;
  }
  function wake() {
    var all = waiters;
    waiters = [];
    all.forEach(function (w) {
      if (w.ids.every(function (id) { return id in parts; })) w.done();
      else waiters.push(w);
    });
    if (failed) show("<p>The search data could not be loaded.</p>");
  }

  // ---- Numbers, words and citations in the data ----
  var ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
  var CODE = [];
  for (var c = 0; c < ALPHABET.length; c++) CODE[ALPHABET.charCodeAt(c)] = c;
  function numbers(text) {
    var out = [], v = 0;
    for (var i = 0; i < text.length; i++) {
      var d = CODE[text.charCodeAt(i)];
      if (d >= 32) v = v * 32 + d - 32;
      else { out.push(v * 32 + d); v = 0; }
    }
    return out;
  }
  var index = null;  // the decoded index.js
  function useIndex() {
    if (index) return index;
    var raw = parts.index;
    var starts = numbers(raw.lines), lines = [], topic = 0;
    for (var i = 0; i < starts.length; i += 2) {
      topic += starts[i];
      lines.push([topic, starts[i + 1]]);
    }
    index = { topics: raw.topics, names: raw.names, kinds: raw.kinds, ranks: raw.ranks,
              words: raw.words, keys: raw.keys, lines: lines };
    return index;
  }
  // The last file whose first item is not beyond `key`.
  function fileOf(firsts, key) {
    var lo = 0, hi = firsts.length - 1;
    while (lo < hi) {
      var mid = (lo + hi + 1) >> 1;
      if (firsts[mid] <= key) lo = mid; else hi = mid - 1;
    }
    return lo;
  }
  // The files a word needs: one, and for a prefix those its words may continue into (at
  // most two: a prefix of one or two letters finds the words of those only).
  function wordFiles(word, prefix) {
    var first = fileOf(index.words, word);
    if (!prefix) return [first];
    var last = Math.min(fileOf(index.words, word + "{"), first + 1);
    var out = [];
    for (var i = first; i <= last; i++) out.push(i);
    return out;
  }
  // Topic -> first line, of the words in file n that are `word` (or begin with it).
  // `into` gets topic -> first line, `whole` topic -> true where the word itself stands (not
  // only words it begins).
  function postings(n, word, prefix, into, whole) {
    var data = parts["w" + n];
    for (var i = 0; i < data.length; i += 2) {
      var w = data[i];
      if (w === word || (prefix && w.lastIndexOf(word, 0) === 0)) {
        var pairs = numbers(data[i + 1]), topic = -1;
        for (var k = 0; k < pairs.length; k += 2) {
          topic = topic < 0 ? pairs[k] : topic + 1 + pairs[k];
          var line = pairs[k + 1];
          if (!(topic in into) || line < into[topic]) into[topic] = line;
          if (w === word) whole[topic] = true;
        }
      }
    }
  }

  function hex(text, width) {
    text = text.replace(/^0X/, "").replace(/H$/, "");
    if (!/^[0-9A-F]+$/.test(text) || text.length > width) return null;
    while (text.length < width) text = "0" + text;
    return text;
  }

  // The ways the query may cite a topic, in order: {key, how}, how being "exact", "prefix"
  // (the shortest key that begins with it) or "range" (a range of ports or CMOS locations
  // that holds it). Null when the query is no citation.
  function citations(q) {
    var m, out = [];
    function add(key, how) { if (key) out.push({ key: key, how: how }); }
    if ((m = /^PORT\s*([0-9A-FX?]+H?)(?:\s*-\s*([0-9A-FX]+H?))?$/.exec(q))) {
      var port = hex(m[1], 4), end = m[2] ? hex(m[2], 4) : "";
      if (!port || end === null) return null;
      add("P" + port + end, "exact");
      add("P" + port + end, "prefix");
      if (!end) add("P" + port, "range");
      return out;
    }
    if ((m = /^CMOS\s*([0-9A-FX]+H?)$/.exec(q))) {
      var cmos = hex(m[1], 2);
      if (!cmos) return null;
      add("R" + cmos, "exact");
      add("R" + cmos, "prefix");
      add("R" + cmos, "range");
      return out;
    }
    if ((m = /^MSR\s*([0-9A-FX]+H?)$/.exec(q))) {
      var msr = hex(m[1], 8);
      return msr ? [{ key: "S" + msr, how: "exact" }] : null;
    }
    if ((m = /^(MEM|CALL)\s*([0-9A-FX]+H?)\s*:\s*([0-9A-FX]+H?)$/.exec(q))) {
      var segment = hex(m[2], 4), offset = hex(m[3], 4);
      if (!segment || !offset) return null;
      add((m[1] === "MEM" ? "M" : "@") + segment + offset, "exact");
      return out;
    }
    if ((m = /^MEM\s*([0-9A-FX]{5,8}H?)$/.exec(q))) {
      var flat = hex(m[1], 8);
      return flat ? [{ key: "M" + flat, how: "exact" }] : null;
    }
    if ((m = /^(?:#|TABLE\s*#?)\s*([CFMPR]?)(\d{1,5})$/.exec(q))) {
      var digits = m[2];
      add("#" + m[1] + digits, "exact");
      while (digits.length < 4) digits = "0" + digits;
      add("#" + m[1] + digits, "exact");
      if (digits.length < 5) add("#" + m[1] + "0" + digits, "exact");
      return out;
    }
    if ((m = /^OPCODE\s+([A-Z0-9]+)$/.exec(q))) return [{ key: "OPCODE " + m[1], how: "exact" }];
    m = /^INT\s*((?:0X)?[0-9A-F]{1,2})H?(?=$|[\s\/,])(.*)$/.exec(q) ||
        /^((?:0X)?[0-9A-F]{1,2})H?(?=\/)(.*)$/.exec(q);
    if (!m) return null;
    var number = hex(m[1], 2);
    var ah = "--", al = "--", register = "", partial = null, bare = 0, value;
    var items = m[2].replace(/\s*=\s*/g, "=").split(/[\s\/,]+/);
    for (var i = 0; i < items.length; i++) {
      var item = items[i];
      if (!item) continue;
      var r = /^([A-Z]{2,3})=?((?:0X)?[0-9A-F]+H?)$/.exec(item);
      if (r && !/^[0-9A-F]+H?$/.test(item)) {
        var name = r[1], raw = r[2].replace(/^0X/, "");
        if (name === "AH" || name === "AL") {
          if (!(value = hex(raw, 2))) return null;
          if (name === "AH") ah = value; else al = value;
        } else if (name === "AX") {
          // Three digits while a fourth is being typed: AH and the start of AL.
          if (/^[0-9A-F]{3}$/.test(raw)) partial = raw;
          else if (!(value = hex(raw, 4))) return null;
          else { ah = value.slice(0, 2); al = value.slice(2); }
        } else if (/^[BCD][HL]$/.test(name) && !register) {
          if (!(value = hex(raw, 2))) return null;
          register = name + value;
        } else if (/^(BX|CX|DX|SI|DI|SP|BP|ES|DS)$/.test(name) && !register) {
          if (!(value = hex(raw, 4))) return null;
          register = name + value;
        } else if (name === "SF" && !register) {
          if (!(value = hex(raw, raw.replace(/H$/, "").length > 2 ? 4 : 2))) return null;
          register = "SF" + value;
        } else if ((name === "VXD" || name === "VX") && !register) {
          if (!(value = hex(raw, 4))) return null;
          register = "VX" + value;
        } else {
          return null;
        }
      } else if (bare === 0 && /^(0X)?[0-9A-F]{3}$/.test(item)) {
        partial = item.replace(/^0X/, "");
        bare = 2;
      } else if (bare === 0 && (value = hex(item, 4)) && item.replace(/^0X/, "").replace(/H$/, "").length > 2) {
        ah = value.slice(0, 2);
        al = value.slice(2);
        bare = 2;
      } else if (bare < 2 && (value = hex(item, 2))) {
        if (bare === 0) ah = value; else al = value;
        bare++;
      } else {
        return null;
      }
    }
    if (partial) {
      var head = number + partial.slice(0, 2);
      add(head + partial.slice(2), "prefix");
      add(head, "exact");
      add(head, "prefix");
      return out;
    }
    var full = (number + ah + al + register).replace(/-+$/, "");
    add(full, "exact");
    add(full, "prefix");
    if (register) add((number + ah + al).replace(/-+$/, ""), "exact");
    if (ah !== "--" && al !== "--") add(number + ah, "exact");
    return out;
  }
  function keyFiles(cites) {
    var files = {};
    cites.forEach(function (c) {
      var first = fileOf(index.keys, c.key);
      files[first] = true;
      if (c.how !== "exact" && first + 1 < index.keys.length) files[first + 1] = true;
      if (c.how === "range") {
        var letter = c.key.charAt(0);
        for (var i = fileOf(index.keys, letter); i <= fileOf(index.keys, letter + "~"); i++) files[i] = true;
      }
    });
    return Object.keys(files).map(Number);
  }
  // The topics the first citation that finds any gives.
  function cited(cites, files) {
    for (var k = 0; k < cites.length; k++) {
      var c = cites[k], found = [], best = null;
      files.forEach(function (n) {
        var data = parts["k" + n];
        for (var i = 0; i < data.length; i += 2) {
          var key = data[i];
          if (c.how === "exact" && key === c.key) found.push(data[i + 1]);
          else if (c.how === "prefix" && key.lastIndexOf(c.key, 0) === 0 &&
                   (!best || key.length < best.length)) best = { length: key.length, topic: data[i + 1] };
          else if (c.how === "range" && key.charAt(0) === c.key.charAt(0) &&
                   key.length === 2 * c.key.length - 1) {
            var half = c.key.length - 1, from = key.substr(1, half), to = key.substr(1 + half);
            var at = c.key.substr(1), width = parseInt(to, 16) - parseInt(from, 16);
            if (from <= at && at <= to && (!best || width < best.length))
              best = { length: width, topic: data[i + 1] };
          }
        }
      });
      if (best) found.push(best.topic);
      if (found.length) return found;
    }
    return [];
  }

  // ---- Ranking ----
  function words(text) { return text.toLowerCase().match(/[a-z0-9]+/g) || []; }
  function plan(text) {
    var q = text.trim().replace(/\s+/g, " ").toUpperCase();
    var ws = words(text);
    // The last word is a prefix while it is being typed: no space or sign after it yet.
    var typing = /[A-Za-z0-9]$/.test(text);
    var cites = q ? citations(q) : null;
    return { q: q, words: ws, typing: typing, cites: cites || [] };
  }
  function files(p) {
    var ids = [];
    p.words.forEach(function (w, i) {
      wordFiles(w, p.typing && i === p.words.length - 1).forEach(function (n) { ids.push("w" + n); });
    });
    if (p.cites.length) keyFiles(p.cites).forEach(function (n) { ids.push("k" + n); });
    return ids.filter(function (id, i) { return ids.indexOf(id) === i; });
  }
  var KIND_CLASS = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0];  // tables, glossary, overview: 1
  function rank(p) {
    var exact = p.cites.length ? cited(p.cites, keyFiles(p.cites)) : [];
    var wholes = [];
    var per = p.words.map(function (w, i) {
      var into = {}, prefix = p.typing && i === p.words.length - 1;
      wholes[i] = {};
      wordFiles(w, prefix).forEach(function (n) { postings(n, w, prefix, into, wholes[i]); });
      return into;
    });
    var found = {};
    per.forEach(function (into, i) {
      for (var t in into) {
        var r = found[t] || (found[t] = { topic: +t, matched: 0, named: 0, whole: 0, lines: {} });
        r.matched++;
        if (wholes[i][t]) r.whole++;
        if (into[t] === 0) r.named++;
        else r.lines[into[t]] = (r.lines[into[t]] || 0) + 1;
      }
    });
    var all = [], most = 0;
    for (var t in found) {
      var r = found[t], same = 0, line = 0;
      for (var l in r.lines) if (r.lines[l] > same) { same = r.lines[l]; line = +l; }
      r.same = same;
      r.exact = exact.indexOf(r.topic) >= 0 ? exact.indexOf(r.topic) : 1e9;
      r.line = r.named === r.matched || r.exact < 1e9 ? 0 : line;
      r.inName = r.named === r.matched;
      r.kind = CODE[index.kinds.charCodeAt(r.topic)];
      r.rank = CODE[index.ranks.charCodeAt(r.topic)];
      // How often other topics refer to it, words found whole rather than as the start of
      // longer ones, and words standing together in one line.
      r.score = r.rank + 6 * r.whole + 4 * (r.same > 1 ? r.same - 1 : 0);
      most = Math.max(most, r.matched);
      all.push(r);
    }
    exact.forEach(function (topic, i) {
      if (!found[topic]) all.push({ topic: topic, matched: 0, named: 0, whole: 0, same: 0, line: 0, exact: i,
                                    inName: true, kind: 0, rank: 0, score: 0 });
    });
    all.sort(function (a, b) {
      return a.exact - b.exact || b.matched - a.matched || (b.inName - a.inName) ||
             (a.inName ? KIND_CLASS[a.kind] - KIND_CLASS[b.kind] : 0) || b.named - a.named ||
             b.score - a.score || a.topic - b.topic;
    });
    var complete = 0;
    all.forEach(function (r) { if (r.matched === p.words.length || r.exact < 1e9) complete++; });
    return { results: all, exact: exact, complete: complete, words: p.words.length };
  }

  // ---- Showing results ----
  function escapeHtml(text) {
    return text.replace(/[&<>"']/g, function (ch) {
      return { "&": "&amp;", "<": "&lt;", ">": "&gt;", "\"": "&quot;", "'": "&#39;" }[ch];
    });
  }
  function marked(text, ws) {
    var html = escapeHtml(text);
    if (!ws.length) return html;
    var pattern = new RegExp("\\b(" + ws.map(function (w) { return w.replace(/[^a-z0-9]/g, ""); })
                                      .join("|") + ")", "gi");
    return html.replace(pattern, "<mark>$1</mark>");
  }
  function lineFile(topic, line) {
    var ls = index.lines, lo = 0, hi = ls.length - 1;
    while (lo < hi) {
      var mid = (lo + hi + 1) >> 1;
      if (ls[mid][0] < topic || (ls[mid][0] === topic && ls[mid][1] <= line)) lo = mid; else hi = mid - 1;
    }
    return lo;
  }
  function lineText(topic, line) {
    var data = parts["l" + lineFile(topic, line)];
    for (var i = 0; i < data.length; i++) {
      var g = data[i];
      if (g[0] === topic && line >= g[1] && line - g[1] < g.length - 2) return g[2 + line - g[1]];
    }
    return "";
  }
  function nameOf(topic) {
    var data = parts["n" + Math.floor(topic / index.names)], at = (topic % index.names) * 2;
    return { number: data[at], name: data[at + 1] };
  }
  function needsFor(results) {
    var ids = [];
    results.forEach(function (r) {
      ids.push("n" + Math.floor(r.topic / index.names));
      if (r.line > 0) ids.push("l" + lineFile(r.topic, r.line));
    });
    return ids.filter(function (id, i) { return ids.indexOf(id) === i; });
  }

  var state = null;  // the query shown: its plan, ranking and how many are shown
  var chosen = -1;
  var generation = 0;
  function show(html) {
    list.innerHTML = html;
    list.hidden = false;
    box.setAttribute("aria-expanded", "true");
  }
  function close() {
    list.hidden = true;
    box.setAttribute("aria-expanded", "false");
    box.removeAttribute("aria-activedescendant");
  }
  function count(r) {
    var n = r.complete, all = r.results.length;
    var text = n === 1 ? "1 topic" : n + " topics";
    if (all > n) text += ", " + (all - n) + " more with some of the words";
    return text;
  }
  function render() {
    var r = state.ranking, shown = r.results.slice(0, state.shown), ws = state.plan.words;
    var html = ["<div class=\"count\" role=\"status\">" + (r.results.length ? count(r) : "No topic found.") + "</div>",
                "<div id=\"search-options\" role=\"listbox\" aria-label=\"Topics found\">"];
    shown.forEach(function (res, i) {
      var t = nameOf(res.topic);
      html.push("<a id=\"result-" + i + "\" role=\"option\" aria-selected=\"false\" href=\"" + root +
                "topics/" + t.number + ".html\"><span class=\"name\">" + marked(t.name, ws) + "</span>" +
                (res.line > 0 ? "<span class=\"line\">" + marked(lineText(res.topic, res.line), ws) + "</span>" : "") +
                "</a>");
    });
    html.push("</div>");
    if (r.results.length > state.shown) html.push("<button type=\"button\" class=\"more\">Show more</button>");
    show(html.join(""));
    var more = list.querySelector(".more");
    if (more) more.addEventListener("click", function () { showMore(); box.focus(); });
    chosen = -1;
    if (shown.length) choose(0);
  }
  function showMore() {
    var gen = generation, next = state.ranking.results.slice(0, state.shown + PAGE);
    if (!need(needsFor(next), function () {
      if (gen !== generation) return;
      state.shown += PAGE;
      render();
    })) show(list.innerHTML.replace(/<button[^>]*>[^<]*<\/button>/, "<p class=\"count\">Loading\u2026</p>"));
  }
  function choose(i) {
    var options = list.querySelectorAll("[role=option]");
    if (chosen >= 0 && chosen < options.length) {
      options[chosen].className = "";
      options[chosen].setAttribute("aria-selected", "false");
    }
    chosen = i;
    if (chosen >= 0 && chosen < options.length) {
      options[chosen].className = "chosen";
      options[chosen].setAttribute("aria-selected", "true");
      box.setAttribute("aria-activedescendant", options[chosen].id);
      options[chosen].scrollIntoView({ block: "nearest" });
    }
  }

  // Runs a query: `then` gets its ranking once the first results' data is loaded. While
  // files are on their way, the list says so.
  function run(text, then) {
    var gen = ++generation, finished = false;
    function step(ids, done) { need(ids, function () { if (gen === generation) done(); }); }
    step(["index"], function () {
      useIndex();
      var p = plan(text);
      step(files(p), function () {
        var ranking = rank(p);
        step(needsFor(ranking.results.slice(0, PAGE)), function () {
          finished = true;
          then({ plan: p, ranking: ranking, shown: PAGE });
        });
      });
    });
    if (!finished) {
      setTimeout(function () {
        if (gen !== generation || finished) return;
        var status = list.querySelector(".count");
        if (status && !list.hidden) status.textContent = "Loading\u2026";
        else show("<div class=\"count\" role=\"status\">Loading\u2026</div>");
      }, 30);
    }
  }
  function search() {
    var text = box.value;
    if (!text.trim()) { generation++; state = null; close(); return; }
    state = null;
    run(text, function (s) { state = s; render(); });
  }

  box.addEventListener("input", search);
  box.addEventListener("focus", function () {
    need(["index"], function () {});
    if (state && list.hidden && box.value.trim()) render();
  });
  box.addEventListener("keydown", function (e) {
    var options = list.querySelectorAll("[role=option]");
    if (e.key === "ArrowDown" && options.length && !list.hidden) {
      choose(Math.min(chosen + 1, options.length - 1));
      e.preventDefault();
    } else if (e.key === "ArrowUp" && options.length && !list.hidden) {
      choose(Math.max(chosen - 1, 0));
      e.preventDefault();
    } else if (e.key === "Enter") {
      if (options.length && !list.hidden) { close(); window.location.href = options[Math.max(chosen, 0)].href; }
      e.preventDefault();
    } else if (e.key === "Escape" && !list.hidden) {
      // The first Escape closes the results and keeps the text; the next one clears it.
      close();
      e.preventDefault();
    }
  });
  if (box.form) box.form.addEventListener("submit", function (e) { e.preventDefault(); });
  box.setAttribute("placeholder", "Search");
  document.addEventListener("click", function (e) {
    if (e.target !== box && !list.contains(e.target)) close();
  });
  list.addEventListener("click", function (e) {
    if (e.target.closest && e.target.closest("a")) close();
  });
  // "/" anywhere but in a field puts the cursor in the search box.
  document.addEventListener("keydown", function (e) {
    var t = e.target, typing = t && (t.tagName === "INPUT" || t.tagName === "TEXTAREA" || t.isContentEditable);
    if (e.key === "/" && !typing && !e.ctrlKey && !e.metaKey && !e.altKey) {
      box.focus();
      e.preventDefault();
    }
  });
  // A page shown again by Back has its results closed.
  window.addEventListener("pageshow", function (e) { if (e.persisted) close(); });
  window.addEventListener("pagehide", function () { close(); });

  // ---- Lines wider than the page: a button that wraps them ----
  var pre = document.querySelector("main pre");
  function wide() { return pre && pre.scrollWidth > pre.clientWidth + 1; }
  if (pre) {
    var wrap = false;
    try { wrap = window.localStorage.getItem("wrenbic-wrap") === "1"; } catch (e) { /* none */ }
    var toggle = document.createElement("button");
    toggle.type = "button";
    toggle.className = "wrap";
    toggle.setAttribute("aria-pressed", wrap ? "true" : "false");
    toggle.textContent = "Wrap lines";
    toggle.title = "Some lines are wider than the window";
    var setWrap = function (on) {
      document.body.classList.toggle("wrapped", on);
      toggle.setAttribute("aria-pressed", on ? "true" : "false");
      try { window.localStorage.setItem("wrenbic-wrap", on ? "1" : "0"); } catch (e) { /* none */ }
    };
    toggle.addEventListener("click", function () { setWrap(!document.body.classList.contains("wrapped")); });
    var bar = document.querySelector(".bar");
    bar.insertBefore(toggle, bar.querySelector(".search"));
    var update = function () { toggle.hidden = !wrap && !document.body.classList.contains("wrapped") && !wide(); };
    if (wrap) setWrap(true);
    update();
    window.addEventListener("resize", update);
  }

  // ---- index.html?q=TEXT: the search opened with TEXT; an exact citation goes to its page ----
  var asked_for = null;
  try { asked_for = new URLSearchParams(window.location.search).get("q"); } catch (e) { /* none */ }
  if (asked_for) {
    box.value = asked_for;
    run(asked_for, function (s) {
      if (s.ranking.exact.length) {
        window.location.replace(root + "topics/" + nameOf(s.ranking.exact[0]).number + ".html");
        return;
      }
      state = s;
      render();
      box.focus();
    });
  }

  // For the tests and measurements: a query's ranked topics ({number, name, line}) handed to
  // `done` once their data is loaded, and the files loaded so far.
  window.wrenbicSearch = {
    find: function (text, done) {
      run(text, function (s) {
        done(s.ranking.results.slice(0, s.shown).map(function (r) {
          var t = nameOf(r.topic);
          return { number: t.number, name: t.name, line: r.line > 0 ? lineText(r.topic, r.line) : "",
                   exact: r.exact < 1e9 };
        }), count(s.ranking));
      });
    },
    citations: function (q) { return citations(q.trim().replace(/\s+/g, " ").toUpperCase()); },
    loaded: function () { return loaded.slice(); }
  };
})();
