// The web page's side of the game: loads the program (wordslice.js/.wasm/.data) and the font,
// runs one engine frame per animation frame, paints the frame's draw list on the canvas,
// feeds the pointer and keys back and plays the frame's sounds. It knows nothing of the game
// but what each draw item says. Everything it loads comes from the folder it is served from.
"use strict";

(() => {
  const FONT = "WordsliceFont";
  const canvas = document.getElementById("game");
  const ctx = canvas.getContext("2d");
  const noticeBox = document.getElementById("notice");
  const params = new URLSearchParams(location.search);

  let module = null;
  let area = { x: 0, y: 0, w: 1, h: 1 };  // the game in canvas pixels, origin top-left
  let safe = [0, 0, 0, 0];  // the safe area's insets in canvas pixels: left, top, right, bottom
  let pixelsPerCss = 1;
  let textures = new Map();   // name -> canvas with the picture (null: none to be had)
  let pictures = new Map();   // name -> {w, h, index} of every picture the game can paint
  let tinted = new Map();     // name|colour -> canvas with the picture multiplied by the colour
  let audio = null;           // made on the first tap or key, as browsers ask
  let clips = new Map();      // name -> AudioBuffer (null: none to be had)
  let music = { name: "", level: 0, source: null, gain: null };  // the loop playing now
  let artSounds = new Map();  // name -> {rate, index} of every sound the game can make
  let running = true;
  let manual = false;         // the test hook steps the frames itself
  let last = 0;
  let painted = 0;
  let firstFrameMs = null;
  const paintTimes = [];

  // --- text measure, for the engine's layout ---------------------------------------------------
  const measureCtx = document.createElement("canvas").getContext("2d");
  const widths = new Map();
  function fontAt(pixels) { return `${pixels}px ${FONT}`; }
  function measureText(text, pixels) {
    const key = pixels + "|" + text;
    let w = widths.get(key);
    if (w === undefined) {
      if (widths.size > 20000) widths.clear();
      measureCtx.font = fontAt(pixels);
      w = measureCtx.measureText(text).width;
      widths.set(key, w);
    }
    return w;
  }
  const metrics = new Map();
  function fontMetrics(pixels) {
    let m = metrics.get(pixels);
    if (!m) {
      measureCtx.font = fontAt(pixels);
      const t = measureCtx.measureText("Hg");
      const ascent = t.fontBoundingBoxAscent ?? pixels * 0.93;
      const descent = t.fontBoundingBoxDescent ?? pixels * 0.24;
      m = { ascent, lineHeight: Math.max(1, Math.ceil(ascent + descent)) };
      metrics.set(pixels, m);
    }
    return m;
  }

  // --- the game area: the whole page, the controls inside its safe area ----------------------
  // How far in from each edge the browser keeps what matters clear of a notch or a home bar,
  // read from a probe whose padding is the page's env(safe-area-inset-*), in CSS pixels.
  const safeProbe = document.createElement("div");
  safeProbe.style.cssText = "position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;" +
    "padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)";
  document.body.appendChild(safeProbe);
  function safeInsetsCss() {
    const s = getComputedStyle(safeProbe);
    return [s.paddingLeft, s.paddingTop, s.paddingRight, s.paddingBottom].map((v) => parseFloat(v) || 0);
  }

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const cssW = Math.max(1, window.innerWidth), cssH = Math.max(1, window.innerHeight);
    const w = Math.max(1, Math.round(cssW * ratio)), h = Math.max(1, Math.round(cssH * ratio));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    canvas.style.width = cssW + "px";
    canvas.style.height = cssH + "px";
    pixelsPerCss = w / cssW;
    // The field reaches every edge (the game keeps its 9:16 view in the middle and shows more
    // around it); the controls keep inside the safe area.
    area = { x: 0, y: 0, w, h };
    safe = safeInsetsCss().map((v) => Math.round(v * pixelsPerCss));
    if (module) {
      module._ws_resize(area.w, area.h);
      module._ws_safe_area(safe[0], safe[1], safe[2], safe[3]);
    }
  }

  // Game pixels (origin bottom-left of the area) to canvas pixels, and back from the page.
  function toCanvas(x, y) { return [area.x + x, area.y + area.h - y]; }
  function fromClient(clientX, clientY) {
    const r = canvas.getBoundingClientRect();
    const px = (clientX - r.left) * pixelsPerCss, py = (clientY - r.top) * pixelsPerCss;
    return [px - area.x, area.y + area.h - py];
  }
  function inside(p) { return p[0] >= 0 && p[1] >= 0 && p[0] <= area.w && p[1] <= area.h; }
  function clamp(p) {
    return [Math.min(Math.max(p[0], 0), area.w), Math.min(Math.max(p[1], 0), area.h)];
  }

  // --- pictures ------------------------------------------------------------------------------
  // Each picture becomes a canvas the first time it is drawn: the game paints some of them
  // (the letter faces) only when asked, and a page that never shows one never waits for it.
  function uploadArt(art) {
    art.images.forEach((image, index) => pictures.set(image.name, { ...image, index }));
    artSounds = new Map(art.sounds.map((s, index) => [s.name, { ...s, index }]));
  }

  function textureOf(name) {
    let c = textures.get(name);
    if (c !== undefined) return c;
    const image = pictures.get(name);
    c = null;
    const ptr = image ? module._ws_art_image(image.index) : 0;
    if (ptr) {
      const pixels = new Uint8ClampedArray(module.HEAPU8.buffer, ptr, image.w * image.h * 4);
      c = document.createElement("canvas");
      c.width = image.w;
      c.height = image.h;
      c.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(pixels), image.w, image.h), 0, 0);
    }
    textures.set(name, c);
    return c;
  }

  // The picture with its pixels multiplied by the colour's red, green and blue (the alpha is
  // applied when drawing).
  function tintedTexture(name, col) {
    const source = textureOf(name);
    if (!source) return null;
    const r = Math.round(col[0] * 255), g = Math.round(col[1] * 255), b = Math.round(col[2] * 255);
    if (r === 255 && g === 255 && b === 255) return source;
    const key = `${name}|${r},${g},${b}`;
    let c = tinted.get(key);
    if (!c) {
      if (tinted.size > 512) tinted.clear();
      c = document.createElement("canvas");
      c.width = source.width;
      c.height = source.height;
      const t = c.getContext("2d");
      t.drawImage(source, 0, 0);
      t.globalCompositeOperation = "multiply";
      t.fillStyle = `rgb(${r},${g},${b})`;
      t.fillRect(0, 0, c.width, c.height);
      t.globalCompositeOperation = "destination-in";
      t.drawImage(source, 0, 0);
      tinted.set(key, c);
    }
    return c;
  }

  function css(col) {
    return `rgba(${Math.round(col[0] * 255)},${Math.round(col[1] * 255)},${Math.round(col[2] * 255)},${col[3]})`;
  }

  // --- painting ------------------------------------------------------------------------------
  // Where (u, v) of the unit square lands inside the quad's corners (bottom-left, bottom-right,
  // top-right, top-left), in canvas pixels.
  function bilinear(c, u, v) {
    const x = c[0] * (1 - u) * (1 - v) + c[2] * u * (1 - v) + c[4] * u * v + c[6] * (1 - u) * v;
    const y = c[1] * (1 - u) * (1 - v) + c[3] * u * (1 - v) + c[5] * u * v + c[7] * (1 - u) * v;
    return toCanvas(x, y);
  }

  function uprightRect(c) {
    return c[0] === c[6] && c[2] === c[4] && c[1] === c[3] && c[5] === c[7] && c[2] > c[0] && c[7] > c[1];
  }

  function discPath(c) {
    const p0 = bilinear(c, 0, 0), p1 = bilinear(c, 1, 0), p3 = bilinear(c, 0, 1);
    const across = Math.max(Math.hypot(p1[0] - p0[0], p1[1] - p0[1]), Math.hypot(p3[0] - p0[0], p3[1] - p0[1]));
    const n = Math.min(96, Math.max(16, Math.ceil((across / 2) * 1.5)));
    ctx.beginPath();
    for (let k = 0; k < n; ++k) {
      const a = (2 * Math.PI * k) / n;
      const p = bilinear(c, 0.5 + 0.5 * Math.cos(a), 0.5 + 0.5 * Math.sin(a));
      if (k === 0) ctx.moveTo(p[0], p[1]); else ctx.lineTo(p[0], p[1]);
    }
    ctx.closePath();
  }

  // One triangle of a picture: the image points (s0, s1, s2) onto the canvas points (d0, d1, d2).
  function drawTriangle(img, s, d) {
    const [x0, y0, x1, y1, x2, y2] = s;
    const [u0, v0, u1, v1, u2, v2] = d;
    const det = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (Math.abs(det) < 1e-9) return;
    const a = ((u1 - u0) * (y2 - y0) - (u2 - u0) * (y1 - y0)) / det;
    const b = ((v1 - v0) * (y2 - y0) - (v2 - v0) * (y1 - y0)) / det;
    const c = ((u2 - u0) * (x1 - x0) - (u1 - u0) * (x2 - x0)) / det;
    const dd = ((v2 - v0) * (x1 - x0) - (v1 - v0) * (x2 - x0)) / det;
    const e = u0 - a * x0 - c * y0;
    const f = v0 - b * x0 - dd * y0;
    ctx.save();
    ctx.beginPath();
    // A hair wider than the triangle, so the two halves of a quad meet without a seam.
    const cx = (u0 + u1 + u2) / 3, cy = (v0 + v1 + v2) / 3;
    const grow = (x, y) => {
      const dx = x - cx, dy = y - cy, len = Math.hypot(dx, dy) || 1;
      return [x + (dx / len) * 0.6, y + (dy / len) * 0.6];
    };
    const g0 = grow(u0, v0), g1 = grow(u1, v1), g2 = grow(u2, v2);
    ctx.moveTo(g0[0], g0[1]);
    ctx.lineTo(g1[0], g1[1]);
    ctx.lineTo(g2[0], g2[1]);
    ctx.closePath();
    ctx.clip();
    ctx.transform(a, b, c, dd, e, f);
    ctx.drawImage(img, 0, 0);
    ctx.restore();
  }

  function drawQuad(item) {
    const c = item.c, col = item.col;
    if (col[3] <= 0) return;
    const img = item.t ? tintedTexture(item.t, col) : null;
    if (item.t && !img && !unknown.has(item.t)) {
      unknown.add(item.t);
      console.warn(`no texture named "${item.t}"; it is drawn as a plain quad`);
    }
    ctx.globalAlpha = img ? col[3] : 1;
    if (!img) {
      ctx.fillStyle = css(col);
      if (item.d) discPath(c);
      else {
        ctx.beginPath();
        for (let i = 0; i < 4; ++i) {
          const p = toCanvas(c[2 * i], c[2 * i + 1]);
          if (i === 0) ctx.moveTo(p[0], p[1]); else ctx.lineTo(p[0], p[1]);
        }
        ctx.closePath();
      }
      ctx.fill();
      ctx.globalAlpha = 1;
      return;
    }
    if (item.f && !item.d && uprightRect(c)) {
      drawFramed(item, img);
      ctx.globalAlpha = 1;
      return;
    }
    if (item.d) {
      ctx.save();
      discPath(c);
      ctx.clip();
    }
    // The part of the picture drawn (uv: from its bottom left), in the picture's pixels, rows
    // from the top: x0..x1 across, y0 its top row and y1 its bottom one.
    const uv = item.uv || [0, 0, 1, 1];
    const x0 = uv[0] * img.width, x1 = uv[2] * img.width;
    const y0 = (1 - uv[3]) * img.height, y1 = (1 - uv[1]) * img.height;
    const bl = toCanvas(c[0], c[1]), br = toCanvas(c[2], c[3]), tr = toCanvas(c[4], c[5]), tl = toCanvas(c[6], c[7]);
    if (uprightRect(c)) {
      if (item.uv) ctx.drawImage(img, x0, y0, x1 - x0, y1 - y0, tl[0], tl[1], br[0] - tl[0], br[1] - tl[1]);
      else ctx.drawImage(img, tl[0], tl[1], br[0] - tl[0], br[1] - tl[1]);
    } else {
      // The quad's top edge is the part's top row.
      drawTriangle(img, [x0, y1, x1, y1, x1, y0], [bl[0], bl[1], br[0], br[1], tr[0], tr[1]]);
      drawTriangle(img, [x0, y1, x1, y0, x0, y0], [bl[0], bl[1], tr[0], tr[1], tl[0], tl[1]]);
    }
    if (item.d) ctx.restore();
    ctx.globalAlpha = 1;
  }

  // A framed picture over an upright box: corners unstretched, edges along their edge only.
  function drawFramed(item, img) {
    const c = item.c;
    const tl = toCanvas(c[6], c[7]), br = toCanvas(c[2], c[3]);
    const x0 = Math.round(tl[0]), y0 = Math.round(tl[1]), x3 = Math.round(br[0]), y3 = Math.round(br[1]);
    const w = x3 - x0, h = y3 - y0;
    if (!(w > 0) || !(h > 0)) return;
    const inset = (v, half) => Math.floor(Math.min(Math.max(v, 0), half));
    const [fl, ft, fr, fb] = item.f;
    const left = inset(fl, w / 2), right = inset(fr, w / 2), top = inset(ft, h / 2), bottom = inset(fb, h / 2);
    const [ul, ut, ur, ub] = item.fu;
    const iw = img.width, ih = img.height;
    const xs = [x0, x0 + left, x3 - right, x3], ys = [y0, y0 + top, y3 - bottom, y3];
    const us = [0, ul * iw, iw - ur * iw, iw], vs = [0, ut * ih, ih - ub * ih, ih];
    for (let row = 0; row < 3; ++row)
      for (let col = 0; col < 3; ++col) {
        const sw = us[col + 1] - us[col], sh = vs[row + 1] - vs[row];
        const dw = xs[col + 1] - xs[col], dh = ys[row + 1] - ys[row];
        if (sw > 0 && sh > 0 && dw > 0 && dh > 0)
          ctx.drawImage(img, us[col], vs[row], sw, sh, xs[col], ys[row], dw, dh);
      }
  }

  function drawRect(item) {
    const [x, y, w, h] = item.b;
    if (!(w > 0) || !(h > 0) || item.col[3] <= 0) return;
    const p = toCanvas(x, y + h);
    ctx.fillStyle = css(item.col);
    ctx.fillRect(p[0], p[1], w, h);
  }

  // A text the engine has laid out: its lines, each aligned in the box, the block centred
  // when it fits and from the top when not; nothing outside the box.
  function drawText(item) {
    if (item.col[3] <= 0 || !item.lines.length) return;
    const [x, y, w, h] = item.b;
    const p = toCanvas(x, y + h);
    const left = Math.round(p[0]), top = Math.round(p[1]);
    ctx.save();
    ctx.beginPath();
    ctx.rect(left, top, Math.round(p[0] + w) - left, Math.round(p[1] + h) - top);
    ctx.clip();
    ctx.font = fontAt(item.px);
    ctx.fillStyle = css(item.col);
    ctx.textBaseline = "alphabetic";
    ctx.textAlign = item.a < 0 ? "left" : item.a > 0 ? "right" : "center";
    const lh = item.lh;
    const block = item.lines.length * lh;
    let lineTop = p[1] + (block <= h ? (h - block) / 2 : 0);
    const ascent = fontMetrics(item.px).ascent;
    const tx = item.a < 0 ? p[0] : item.a > 0 ? p[0] + w : p[0] + w / 2;
    for (const line of item.lines) {
      ctx.fillText(line, Math.round(tx), Math.round(lineTop + ascent));
      lineTop += lh;
    }
    ctx.restore();
  }

  const unknown = new Set();
  function paint(list) {
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.fillStyle = "#000";
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.fillStyle = css(list.clear);
    ctx.fillRect(area.x, area.y, area.w, area.h);
    ctx.save();
    ctx.beginPath();
    ctx.rect(area.x, area.y, area.w, area.h);
    ctx.clip();
    ctx.imageSmoothingEnabled = true;
    for (const item of list.items) {
      if (item.k === 0) drawQuad(item);
      else if (item.k === 1) drawText(item);
      else drawRect(item);
    }
    ctx.restore();
  }

  // --- sound ---------------------------------------------------------------------------------
  function startAudio() {
    if (audio || !module) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    audio = new Context();
  }

  // The clip's buffer, made the first time it is played: the game makes its sounds only when
  // asked, so that nothing of them delays the first frame. Null for a clip the game has not.
  function clipOf(name) {
    let buffer = clips.get(name);
    if (buffer !== undefined) return buffer;
    buffer = null;
    const s = artSounds.get(name);
    const n = s ? module._ws_art_sound_length(s.index) : 0;
    const ptr = n > 0 ? module._ws_art_sound(s.index) : 0;
    if (ptr) {
      buffer = audio.createBuffer(1, n, s.rate);
      buffer.copyToChannel(new Float32Array(module.HEAPF32.buffer, ptr, n).slice(), 0);
    }
    clips.set(name, buffer);
    return buffer;
  }

  // `volume`: the player's setting (0..1, 0 while muted), over each sound's own volume.
  function play(sounds, volume) {
    if (!audio || !sounds.length || !(volume > 0)) return;
    if (audio.state === "suspended") audio.resume();
    for (const s of sounds) {
      const buffer = clipOf(s.c);
      if (!buffer) continue;
      const source = audio.createBufferSource();
      source.buffer = buffer;
      const gain = audio.createGain();
      gain.gain.value = Math.min(Math.max(s.v, 0), 1) * Math.min(volume, 1);
      source.connect(gain).connect(audio.destination);
      source.start();
    }
  }

  // --- vibration -----------------------------------------------------------------------------
  // A short buzz on a cut and on a verdict (a double one for a rejected word), where the device
  // can and the player's VIBRATION setting is on (`vibrate` in the draw list). Each frame's
  // sounds say what happened: the cut's clip, and the verdict's "right" and "wrong".
  // Desktop browsers have navigator.vibrate too, with nothing to buzz: a touch screen is asked
  // for as well, so that VIBRATION shows on phones and tablets only.
  const canVibrate = typeof navigator.vibrate === "function" && navigator.maxTouchPoints > 0;
  const BUZZ = { cut: 12, right: 30, wrong: [40, 60, 40] };
  window.wordsliceBuzzes = [];  // what was asked of the device, for tests to read
  function vibrateFor(sounds, on) {
    if (!canVibrate || !on || !sounds.length) return;
    // One buzz a frame: the verdict's wins over a cut's.
    let pattern = null;
    for (const s of sounds) {
      const p = BUZZ[s.c];
      if (p !== undefined && (pattern === null || s.c !== "cut")) pattern = p;
    }
    if (pattern === null) return;
    window.wordsliceBuzzes.push(pattern);
    try { navigator.vibrate(pattern); } catch (_) { /* refused before the first tap */ }
  }

  // The music: the draw list's loop, played over and over by one looping source at its own
  // volume under the player's (0 while muted: the loop goes on unheard). A new loop fades in
  // while the last one fades out; the same loop goes on where it is.
  const MUSIC_FADE_IN = 0.9, MUSIC_FADE_OUT = 0.7;
  function playMusic(wanted, volume) {
    if (!audio) return;
    const name = wanted && wanted.c && clipOf(wanted.c) ? wanted.c : "";
    const player = volume > 0 ? Math.min(volume, 1) : 0;
    const level = name ? Math.min(Math.max(wanted.v, 0), 1) * player : 0;
    const now = audio.currentTime;
    if (name === music.name) {
      if (music.gain && level !== music.level) {
        music.gain.gain.cancelScheduledValues(now);
        music.gain.gain.setTargetAtTime(level, now, 0.05);
        music.level = level;
      }
      return;
    }
    if (music.source) {
      const old = music;
      old.gain.gain.cancelScheduledValues(now);
      old.gain.gain.setValueAtTime(old.gain.gain.value, now);
      old.gain.gain.linearRampToValueAtTime(0, now + MUSIC_FADE_OUT);
      old.source.stop(now + MUSIC_FADE_OUT + 0.05);
    }
    music = { name, level, source: null, gain: null };
    if (!name) return;
    if (audio.state === "suspended") audio.resume();
    const source = audio.createBufferSource();
    source.buffer = clipOf(name);
    source.loop = true;
    const gain = audio.createGain();
    gain.gain.setValueAtTime(0, now);
    gain.gain.linearRampToValueAtTime(level, now + MUSIC_FADE_IN);
    source.connect(gain).connect(audio.destination);
    source.start();
    music.source = source;
    music.gain = gain;
  }

  // --- input ---------------------------------------------------------------------------------
  let owner = null;  // the pointer that holds the game's pointer: the first finger down
  canvas.addEventListener("pointerdown", (e) => {
    startAudio();
    if (!module || owner !== null) return;
    const p = fromClient(e.clientX, e.clientY);
    if (!inside(p)) return;
    owner = e.pointerId;
    try { canvas.setPointerCapture(e.pointerId); } catch (_) { /* already gone */ }
    module._ws_pointer(0, p[0], p[1]);
    e.preventDefault();
  });
  canvas.addEventListener("pointermove", (e) => {
    if (!module) return;
    // A mouse moving with no button held still hovers; another finger does nothing.
    if (owner === null ? e.pointerType !== "mouse" : e.pointerId !== owner) return;
    const p = clamp(fromClient(e.clientX, e.clientY));
    module._ws_pointer(1, p[0], p[1]);
  });
  const release = (e) => {
    if (!module || e.pointerId !== owner) return;
    owner = null;
    const p = clamp(fromClient(e.clientX, e.clientY));
    module._ws_pointer(2, p[0], p[1]);
  };
  canvas.addEventListener("pointerup", release);
  canvas.addEventListener("pointercancel", release);
  // A text for the program, in its memory for the length of the call.
  function withText(text, call) {
    const size = module.lengthBytesUTF8(text) + 1, ptr = module._malloc(size);
    module.stringToUTF8(text, ptr, size);
    try {
      return call(ptr);
    } finally {
      module._free(ptr);
    }
  }

  window.addEventListener("keydown", (e) => {
    startAudio();
    if (!module) return;
    const moves = ["ArrowUp", "ArrowDown", "PageUp", "PageDown", "Home", "End"].indexOf(e.key);
    let handled = true;
    if (e.key === "Enter") module._ws_key(0);
    else if (e.key === "Escape") module._ws_key(1);
    else if (moves >= 0) module._ws_key(3 + moves);
    else if (e.key === "-") module._ws_key(9);
    else if (e.key === "+" || e.key === "=") module._ws_key(10);
    else if (e.key === "m" || e.key === "M") module._ws_key(11);
    else if (e.key === "l" || e.key === "L") module._ws_key(12);
    else if (e.key === "Backspace") module._ws_key(13);
    else if (e.key === "Delete") module._ws_key(14);
    else if (e.key === "F11") {
      module._ws_key(2);
      if (document.fullscreenElement) document.exitFullscreen();
      else document.documentElement.requestFullscreen?.().catch(() => {});
    } else handled = false;
    // A printable key is also a character for a text field ("m" is both the key M and "m"); one
    // character (an emoji counts as one), as the layout makes it. With Ctrl or Meta it is a
    // shortcut, unless that Ctrl is half of AltGr.
    const printable = [...e.key].length === 1 &&
      (!(e.ctrlKey || e.metaKey) || e.getModifierState?.("AltGraph"));
    if (printable) {
      withText(e.key, (ptr) => module._ws_text(ptr));
      handled = true;
    }
    if (handled) e.preventDefault();
  });
  // The wheel: a notch is about 100 pixels of a page's scroll (lines and pages given as such),
  // positive away from the player as the game counts it.
  canvas.addEventListener("wheel", (e) => {
    if (!module) return;
    const perNotch = e.deltaMode === 1 ? 3 : e.deltaMode === 2 ? 1 : 100;
    if (e.deltaY !== 0) module._ws_scroll(-e.deltaY / perNotch);
    e.preventDefault();
  }, { passive: false });
  window.addEventListener("resize", layout);
  // A hidden tab pauses the game, as a window that loses the focus does; showing it again
  // resumes nothing by itself: the player says when.
  document.addEventListener("visibilitychange", () => {
    if (module) module._ws_focus(document.hidden ? 0 : 1);
  });

  // --- the frame loop ------------------------------------------------------------------------
  function showNotice(text) {
    noticeBox.textContent = text;
    noticeBox.hidden = false;
  }

  function frame(seconds) {
    if (running && module._ws_step(seconds)) {
      running = false;
      showNotice("Thanks for playing. Reload the page to play again.");
    }
  }

  let lastList = null;  // the last list painted, for the test hook
  function paintNow() {
    const list = JSON.parse(module.UTF8ToString(module._ws_draw_list()));
    lastList = list;
    paint(list);
    play(list.sounds, list.volume);
    vibrateFor(list.sounds, list.vibrate);
    playMusic(list.music, list.volume);
    ++painted;
    const now = performance.now();
    if (firstFrameMs === null) firstFrameMs = now;
    paintTimes.push(now);
    if (paintTimes.length > 240) paintTimes.shift();
  }

  // How long each of the last frames took the page (the game's step and the painting), in
  // milliseconds: what a slow phone has to fit into its 16.7 ms.
  const frameWork = [];
  function tick(now) {
    if (!manual && running) {
      const seconds = last ? Math.min((now - last) / 1000, 1 / 3) : 1 / 60;
      const begun = performance.now();
      frame(seconds);
      paintNow();
      frameWork.push(performance.now() - begun);
      if (frameWork.length > 600) frameWork.shift();
    }
    last = now;
    requestAnimationFrame(tick);
  }

  // --- start ---------------------------------------------------------------------------------
  // The game services' server. ?services=URL names one, and ?services= with nothing the local
  // profile on this device; else it is the page's own origin when the server that sent the page
  // is wordslice-server, whose /healthz answers {"status": "ok"}; else the local profile. The
  // settings screen's SERVER, once the player gives one, wins over all of these.
  async function servicesAddress() {
    if (params.has("services")) return params.get("services");
    if (location.protocol !== "http:" && location.protocol !== "https:") return "";
    const giveUp = new AbortController();
    const timer = setTimeout(() => giveUp.abort(), 3000);
    try {
      const answer = await fetch(new URL("/healthz", location.origin), { cache: "no-store", signal: giveUp.signal });
      const body = answer.status === 200 ? await answer.json() : null;
      return body && body.status === "ok" ? location.origin : "";
    } catch {
      return "";  // not JSON, or no answer: a server of files only
    } finally {
      clearTimeout(timer);
    }
  }

  // SHARE: the browser's clipboard, or (where the page may not use it) a hidden text field
  // copied the old way. The page also keeps the text for tests to read.
  function copyText(text) {
    window.wordsliceCopied = text;
    if (navigator.clipboard && window.isSecureContext) {
      navigator.clipboard.writeText(text).catch(() => copyByField(text));
      return true;
    }
    return copyByField(text);
  }
  function copyByField(text) {
    const field = document.createElement("textarea");
    field.value = text;
    field.style.position = "fixed";
    field.style.opacity = "0";
    document.body.appendChild(field);
    field.select();
    let copied = false;
    try {
      copied = document.execCommand("copy");
    } catch (e) {
      copied = false;
    }
    field.remove();
    return copied;
  }

  // When each step of the start was done, in ms after the navigation (for timing()).
  const startSteps = {};
  const stepDone = (name) => { startSteps[name] = performance.now(); };

  async function start() {
    // The font, the game's module and the services' address are fetched side by side: the
    // module needs the font only once the game starts.
    const services = servicesAddress();
    const font = (async () => {
      const bytes = new Uint8Array(await (await fetch("font.ttf")).arrayBuffer());
      document.fonts.add(await new FontFace(FONT, bytes).load());
      stepDone("font");
      return bytes;
    })();
    module = await createWordslice({
      measureText,
      lineHeight: (pixels) => fontMetrics(pixels).lineHeight,
      openUrl: (url) => !!window.open(url, "_blank", "noopener"),
      copyText,
      canVibrate,
    });
    stepDone("module");
    const fontBytes = await font;
    layout();
    const seed = params.has("seed") ? Number(params.get("seed")) >>> 0 : (Math.random() * 2 ** 31) >>> 0;
    const ptr = module._malloc(fontBytes.length);
    module.HEAPU8.set(fontBytes, ptr);
    const server = await services;
    stepDone("services");
    const failed = withText(server, (text) => module._ws_init(seed, area.w, area.h, ptr, fontBytes.length, text));
    module._free(ptr);
    if (failed) throw new Error("the game could not start (see the console)");
    stepDone("game");
    uploadArt(JSON.parse(module.UTF8ToString(module._ws_art_images())));
    manual = params.has("manual");
    paintNow();
    stepDone("painted");
    requestAnimationFrame(tick);
  }

  // --- installing and playing offline --------------------------------------------------------
  // The service worker (sw.js) keeps this build's files for a visit with no network. When a
  // new build's worker arrives while the game runs, the player is told that it starts next
  // time; a tap on the message puts it away.
  function offerUpdate() {
    if (document.getElementById("update")) return;
    const box = document.createElement("div");
    box.id = "update";
    box.setAttribute("role", "status");
    box.textContent = "A new version is ready: it starts next time you open the game. (Tap to close)";
    box.style.cssText = "position:fixed;left:50%;bottom:max(16px,env(safe-area-inset-bottom));" +
      "transform:translateX(-50%);width:min(90vw,420px);box-sizing:border-box;padding:12px 16px;" +
      "border-radius:8px;background:#1b1f3bee;color:#fff;font:15px/1.35 sans-serif;" +
      "text-align:center;z-index:2;cursor:pointer;border:1px solid #fff4";
    box.addEventListener("click", () => box.remove());
    document.body.appendChild(box);
  }
  function keepForOffline() {
    // Browsers run workers only on https and on this computer's own addresses.
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register("sw.js").then((registration) => {
      registration.addEventListener("updatefound", () => {
        const worker = registration.installing;
        // The first worker of a page is no update: there is nothing older to replace.
        if (!worker || !navigator.serviceWorker.controller) return;
        worker.addEventListener("statechange", () => {
          if (worker.state === "installed" || worker.state === "activated") offerUpdate();
        });
      });
    }, (e) => console.warn("no offline play: " + e.message));
  }

  // --- what a test may ask the page ----------------------------------------------------------
  // Positions are the page's CSS pixels, as a pointer event's clientX and clientY.
  function toClient(x, y) {
    const p = toCanvas(x, y);
    return { x: p[0] / pixelsPerCss, y: p[1] / pixelsPerCss };
  }
  const json = (ptr) => JSON.parse(module.UTF8ToString(ptr));
  window.wordslice = {
    // The worker is asked for once the game runs, so that its download of the files does not
    // slow the game's own.
    ready: start().then(() => { keepForOffline(); return true; },
                        (e) => { showNotice("The game could not start: " + e.message); throw e; }),
    state: () => json(module._ws_state()),
    saved: () => JSON.parse(localStorage.getItem("wordslice.store") || "null"),
    // The texts of the last frame painted, each as its laid-out lines joined by a space, in
    // drawing order: what the player reads, the game services' screens included.
    texts: () => (lastList ? lastList.items.filter((i) => i.k === 1).map((i) => i.lines.join(" ")) : []),
    rect(path) {
      const bytes = module.lengthBytesUTF8(path) + 1, ptr = module._malloc(bytes);
      module.stringToUTF8(path, ptr, bytes);
      const r = json(module._ws_rect(ptr));
      module._free(ptr);
      if (!r) return null;
      const a = toClient(r.x, r.y + r.h), b = toClient(r.x + r.w, r.y);
      return { x: a.x, y: a.y, w: b.x - a.x, h: b.y - a.y, cx: (a.x + b.x) / 2, cy: (a.y + b.y) / 2 };
    },
    // Every control on screen, each as rect() gives it, with its path.
    controls: () => json(module._ws_controls()).map((c) => {
      const a = toClient(c.x, c.y + c.h), b = toClient(c.x + c.w, c.y);
      return { path: c.path, x: a.x, y: a.y, w: b.x - a.x, h: b.y - a.y };
    }),
    tiles: () => json(module._ws_tiles()).map((t) => ({ ...t, ...toClient(t.x, t.y), gameX: t.x, gameY: t.y })),
    // Frames stepped by the test: the loop stops stepping, and each call runs `frames` frames
    // of 1/60 s, then paints.
    manual(on) { manual = on; },
    step(frames = 1) {
      for (let i = 0; i < frames; ++i) frame(1 / 60);
      paintNow();
      return this.state();
    },
    timing: () => {
      const n = paintTimes.length;
      const fps = n > 1 ? ((n - 1) * 1000) / (paintTimes[n - 1] - paintTimes[0]) : 0;
      const work = frameWork.slice().sort((a, b) => a - b);
      const at = (q) => (work.length ? work[Math.min(work.length - 1, Math.floor(q * work.length))] : null);
      return {
        firstFrameMs, fps, painted, frames: work.length, workMedianMs: at(0.5), workP95Ms: at(0.95),
        startSteps: { ...startSteps },
      };
    },
    // The game's notice card (the storage's troubles), else the page's own line.
    notice: () => {
      const card = json(module._ws_state()).notices;
      if (card && card.length) return card.join(" ");
      return noticeBox.hidden ? null : noticeBox.textContent;
    },
    update: () => document.getElementById("update")?.textContent ?? null,
    buzzes: () => window.wordsliceBuzzes.slice(),
    // The loop the page plays now and its level (its own volume times the player's), and the
    // loop the last frame asked for; before the first tap no audio runs, so nothing plays.
    music: () => ({ playing: music.name, level: music.level, wanted: lastList ? lastList.music.c : "" }),
  };
})();
