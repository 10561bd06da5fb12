// The search box of a help site written by wrenbic-html. The topics' data is in
// search-data.js, which is loaded by a script element the first time the box is used (a
// page opened from disk cannot fetch it any other way); it calls wrenbicSearchData.
(function () {
  "use strict";
  var script = document.currentScript;
  var root = script ? script.getAttribute("src").replace(/search\.js$/, "") : "";
  var box = document.getElementById("search");
  var list = document.getElementById("results");
  if (!box || !list) return;
  var topics = null;
  var loading = false;
  var chosen = -1;
  var MAX_RESULTS = 50;

  function load() {
    if (topics || loading) return;
    loading = true;
    var data = document.createElement("script");
    data.src = root + "search-data.js";
    data.onerror = function () {
      loading = false;
      list.innerHTML = "<p>The search data could not be loaded.</p>";
      list.hidden = false;
    };
    document.head.appendChild(data);
  }

  // Each topic: its number, its names (title and keywords) and heading line, and their
  // upper-case forms for the comparisons.
  window.wrenbicSearchData = function (entries) {
    topics = entries.map(function (e) {
      var names = e.slice(3);
      names.unshift(e[1]);
      return {
        number: e[0], title: e[1], heading: e[2], names: names,
        upper: names.map(function (n) { return n.trim().toUpperCase(); }),
        upperHeading: e[2].toUpperCase()
      };
    });
    search();
  };

  function hex(text, width) {
    text = text.replace(/H$/, "");
    if (!/^[0-9A-F]+$/.test(text) || text.length > width) return null;
    while (text.length < width) text = "0" + text;
    return text;
  }

  // The key prefix that the list's way of citing an entry stands for: "INT 21/AH=4Ch" and
  // "int 21 4c" for 214C, "INT 2F/AX=1600h" for 2F1600, "INT 10/AH=12h/BL=10h" for
  // 1012--BL10; "PORT 60h" for P0060, "CMOS 10h" for R10, "MSR 10h" for S00000010,
  // "MEM 0040h:0017h" for M00400017. Null for anything else.
  function citedKey(q) {
    var m = /^(PORT|CMOS|MSR)\s*([0-9A-F]+H?)$/.exec(q);
    if (m) {
      var width = { PORT: 4, CMOS: 2, MSR: 8 }[m[1]];
      var value = hex(m[2], width);
      return value && { PORT: "P", CMOS: "R", MSR: "S" }[m[1]] + value;
    }
    m = /^MEM\s*([0-9A-F]+H?)\s*:\s*([0-9A-F]+H?)$/.exec(q);
    if (m) {
      var segment = hex(m[1], 4), offset = hex(m[2], 4);
      return segment && offset && "M" + segment + offset;
    }
    m = /^INT\s*([0-9A-F]{1,2})H?(?=$|[\s\/,])(.*)$/.exec(q);
    if (!m) return null;
    var ah = "--", al = "--", register = "";
    var bare = 0;
    var parts = m[2].split(/[\s\/,]+/);
    for (var i = 0; i < parts.length; i++) {
      var part = parts[i];
      if (!part) continue;
      var r = /^([A-Z]{2})=([0-9A-F]+H?)$/.exec(part);
      if (r) {
        var name = r[1], value;
        if (name === "AH" || name === "AL") {
          if (!(value = hex(r[2], 2))) return null;
          if (name === "AH") ah = value; else al = value;
        } else if (name === "AX") {
          if (!(value = hex(r[2], 4))) return null;
          ah = value.slice(0, 2);
          al = value.slice(2);
        } else if (/^[BCD][HL]$/.test(name) && !register) {
          if (!(value = hex(r[2], 2))) return null;
          register = name + value + "--";
        } else if (/^(BX|CX|DX|SI|DI|SP|BP|ES|DS)$/.test(name) && !register) {
          if (!(value = hex(r[2], 4))) return null;
          register = name + value;
        } else {
          return null;
        }
      } else if (bare === 0 && (value = hex(part, 4)) && part.replace(/H$/, "").length > 2) {
        ah = value.slice(0, 2);
        al = value.slice(2);
        bare = 2;
      } else if (bare < 2 && (value = hex(part, 2))) {
        if (bare === 0) ah = value; else al = value;
        bare++;
      } else {
        return null;
      }
    }
    var number = hex(m[1], 2);
    return (number + ah + al + register).replace(/-+$/, "");
  }

  // How well a topic fits the query: 0 for not at all. A name equal to the query counts
  // most, then a name the cited key starts (the shorter the name, the more), then names
  // starting with the query, then the heading line holding the query, at its start, at a word's start or
  // anywhere, then any name holding it, then all the query's words found.
  function score(t, q, key, words) {
    var best = 0, i, at;
    for (i = 0; i < t.upper.length; i++) {
      var name = t.upper[i];
      if (name === q) best = Math.max(best, 3000);
      else if (name.lastIndexOf(q, 0) === 0) best = Math.max(best, 900 - name.length);
      else if (name.indexOf(q) >= 0) best = Math.max(best, 300);
      if (key && name.lastIndexOf(key, 0) === 0) best = Math.max(best, 2000 - name.length);
    }
    if (best >= 1000) return best;
    at = t.upperHeading.indexOf(q);
    if (at === 0) best = Math.max(best, 800);
    else if (at > 0) best = Math.max(best, /[0-9A-Z]/.test(t.upperHeading.charAt(at - 1)) ? 400 : 600);
    if (best === 0 && words.length > 1) {
      for (i = 0; i < words.length; i++) {
        if (t.upperHeading.indexOf(words[i]) < 0 && t.upper.join(" ").indexOf(words[i]) < 0) return 0;
      }
      best = 100;
    }
    return best;
  }

  function find(text) {
    var q = text.trim().replace(/\s+/g, " ").toUpperCase();
    if (!q) return [];
    var key = citedKey(q);
    var words = q.split(" ");
    var found = [];
    for (var i = 0; i < topics.length; i++) {
      var s = score(topics[i], q, key, words);
      if (s > 0) found.push({ topic: topics[i], score: s, order: i });
    }
    // Among equals the shorter heading, the closer fit, comes first.
    found.sort(function (a, b) {
      return b.score - a.score || a.topic.heading.length - b.topic.heading.length || a.order - b.order;
    });
    return found.slice(0, MAX_RESULTS);
  }

  function escapeHtml(text) {
    return text.replace(/[&<>"']/g, function (c) {
      return { "&": "&amp;", "<": "&lt;", ">": "&gt;", "\"": "&quot;", "'": "&#39;" }[c];
    });
  }

  function choose(i) {
    var links = list.getElementsByTagName("a");
    if (chosen >= 0 && chosen < links.length) links[chosen].className = "";
    chosen = i;
    if (chosen >= 0 && chosen < links.length) {
      links[chosen].className = "chosen";
      links[chosen].scrollIntoView({ block: "nearest" });
    }
  }

  function search() {
    if (!topics) return;
    var text = box.value;
    chosen = -1;
    if (!text.trim()) {
      list.hidden = true;
      list.innerHTML = "";
      return;
    }
    var found = find(text);
    var html = [];
    for (var i = 0; i < found.length; i++) {
      // The name in bold, then the heading line; a heading that starts with the name shows
      // it once.
      var t = found[i].topic;
      var name = t.title.trim();
      var rest = t.heading.lastIndexOf(name, 0) === 0 ? t.heading.slice(name.length) : " " + t.heading;
      html.push("<a href=\"" + root + "topics/" + t.number + ".html\"><b>" + escapeHtml(name) +
                "</b>" + escapeHtml(rest) + "</a>");
    }
    list.innerHTML = html.length ? html.join("") : "<p>No topic found.</p>";
    list.hidden = false;
    if (found.length) choose(0);
  }

  box.addEventListener("focus", load);
  box.addEventListener("input", function () { load(); search(); });
  box.addEventListener("keydown", function (e) {
    var links = list.getElementsByTagName("a");
    if (e.key === "ArrowDown" && links.length) {
      choose(Math.min(chosen + 1, links.length - 1));
      e.preventDefault();
    } else if (e.key === "ArrowUp" && links.length) {
      choose(Math.max(chosen - 1, 0));
      e.preventDefault();
    } else if (e.key === "Enter" && links.length) {
      window.location.href = links[Math.max(chosen, 0)].href;
      e.preventDefault();
    } else if (e.key === "Escape") {
      list.hidden = true;
    }
  });
  document.addEventListener("click", function (e) {
    if (e.target !== box && !list.contains(e.target)) list.hidden = true;
  });
  // For the tests and for measurements: the ranked topics for a query, once loaded.
  window.wrenbicSearch = { find: function (text) { return topics ? find(text) : null; }, citedKey: citedKey };
})();
