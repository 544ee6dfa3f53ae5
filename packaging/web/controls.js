// controls.js -- the on-screen controls of a touch screen: for each player a direction pad and the
// drop and light buttons, on the player's own side of the picture, in the player's colour.
//
// A finger on a control holds that control's key while it stays there, as a finger on the
// keyboard would: the page sends the same key events, by KeyboardEvent.code, that a keyboard
// sends, so the game reads its one key table whichever way a key is held (the cursor's repeat,
// right over left, a bomb lit only while the light key is held). Any number of fingers at once; a
// finger that slides from one control to another changes the key it holds without being lifted; a
// finger that leaves a control, or that the browser cancels, lets its key go. A finger put down on
// no control holds a key the match does not read (Space): at the start prompt that is "any key".
//
// Shown from the start where the main pointer is a finger (phones, tablets), or from the first
// touch (a laptop whose screen also takes touch); never on a page used with keyboard and mouse
// alone. No timer and no animation frame runs while no finger moves: the controls cost the game's
// frames nothing then.
//
// The page calls window.blastboardControls.place(width, height) to learn the box left for the
// picture (null while the controls are hidden), sets .changed to be told when that changes, and
// calls .stop() when the game has ended.
(function() {
  "use strict";

  // Whose, what (the accessible name is "Player <whose> <what>"), and the key it holds.
  var CONTROLS = [
    [1, "up", "ArrowUp"], [1, "left", "ArrowLeft"], [1, "right", "ArrowRight"], [1, "down", "ArrowDown"],
    [1, "drop", "KeyK"], [1, "light", "KeyL"],
    [2, "up", "KeyW"], [2, "left", "KeyA"], [2, "right", "KeyD"], [2, "down", "KeyS"],
    [2, "drop", "KeyZ"], [2, "light", "KeyX"]
  ];
  // What each key types on a US layout (KeyboardEvent.key); the game reads only the code.
  var KEY_VALUES = {
    ArrowUp: "ArrowUp", ArrowLeft: "ArrowLeft", ArrowRight: "ArrowRight", ArrowDown: "ArrowDown",
    KeyK: "k", KeyL: "l", KeyW: "w", KeyA: "a", KeyD: "d", KeyS: "s", KeyZ: "z", KeyX: "x", Space: " "
  };
  var TAP_KEY = "Space";
  // Control sizes in CSS pixels: a pad is 3 x 3 cells, a button 1.25 cells across.
  var MIN_CELL = 44, MAX_CELL = 72;
  var PICTURE_WIDTH = 1280, PICTURE_HEIGHT = 720;  // the canvas's own size

  var layer = document.createElement("div");
  layer.id = "controls";
  layer.setAttribute("role", "group");
  layer.setAttribute("aria-label", "On-screen controls");
  layer.hidden = true;
  var players = {};
  CONTROLS.forEach(function(control) {
    var whose = control[0], what = control[1];
    if (!players[whose]) {
      players[whose] = {pad: document.createElement("div"), buttons: {}};
      players[whose].pad.className = "pad player" + whose;
      layer.appendChild(players[whose].pad);
    }
    var button = document.createElement("button");
    button.type = "button";
    button.tabIndex = -1;
    button.className = "control player" + whose + " " + what;
    button.setAttribute("aria-label", "Player " + whose + " " + what);
    button.dataset.code = control[2];
    if (what === "drop" || what === "light") {
      button.textContent = what;
      layer.appendChild(button);
    } else {
      players[whose].pad.appendChild(button);
    }
    players[whose].buttons[what] = button;
  });
  document.body.appendChild(layer);

  var api = {changed: null, place: place, stop: stop};
  window.blastboardControls = api;
  var stopped = false;

  // ---- Layout --------------------------------------------------------------------------------

  function setBox(element, x, y, width, height) {
    element.style.left = x + "px";
    element.style.top = y + "px";
    element.style.width = width + "px";
    element.style.height = height + "px";
  }

  // One player's pad and buttons from (x, y): "tall" puts the buttons under the pad, "wide"
  // beside it, one over the other.
  function placePlayer(player, shape, x, y, cell, gap, button) {
    setBox(player.pad, x, y, 3 * cell, 3 * cell);
    var arms = {up: [1, 0], left: [0, 1], right: [2, 1], down: [1, 2]};
    Object.keys(arms).forEach(function(what) {
      setBox(player.buttons[what], arms[what][0] * cell, arms[what][1] * cell, cell, cell);
    });
    if (shape === "tall") {
      setBox(player.buttons.drop, x, y + 3 * cell + gap, button, button);
      setBox(player.buttons.light, x + 3 * cell - button, y + 3 * cell + gap, button, button);
    } else {
      setBox(player.buttons.drop, x + 3 * cell + gap, y + 3 * cell - button, button, button);
      setBox(player.buttons.light, x + 3 * cell + gap, y, button, button);
    }
    player.buttons.drop.style.fontSize = player.buttons.light.style.fontSize = Math.round(cell * 0.28) + "px";
    player.pad.style.setProperty("--arrow", Math.round(cell * 0.17) + "px");
  }

  // Lays the controls out for a page of WIDTH x HEIGHT CSS pixels and answers the box left for
  // the picture, {x, y, width, height}, or null while they are hidden. Of three arrangements it
  // takes the one that leaves the picture largest: a column on each side (player 1 left, player 2
  // right), or a row under the picture with each player's buttons under or beside the pad.
  function place(width, height) {
    if (layer.hidden) return null;
    var cell = Math.max(MIN_CELL, Math.min(MAX_CELL, Math.floor(Math.min(width, height) * 0.11)));
    var gap = Math.round(cell / 4), button = Math.round(cell * 1.25);
    var tall = {shape: "tall", width: 3 * cell, height: 3 * cell + gap + button};
    var wide = {shape: "wide", width: 3 * cell + gap + button, height: 3 * cell};
    var ways = [];
    // Beside: the picture between the columns.
    var side = tall.width + 2 * gap;
    ways.push({block: tall, fits: tall.height + 2 * gap <= height,
               picture: {x: side, y: 0, width: width - 2 * side, height: height}});
    // Below: the picture over the row.
    [wide, tall].forEach(function(block) {
      var strip = block.height + 2 * gap;
      ways.push({block: block, fits: 2 * (block.width + 2 * gap) <= width,
                 picture: {x: 0, y: 0, width: width, height: height - strip}});
    });
    var best = null;
    ways.forEach(function(way) {
      way.scale = Math.min(way.picture.width / PICTURE_WIDTH, way.picture.height / PICTURE_HEIGHT);
      if (!best || (way.fits && !best.fits) || (way.fits === best.fits && way.scale > best.scale)) best = way;
    });
    var block = best.block;
    var top = height - gap - block.height;  // the blocks at the bottom, where thumbs rest
    placePlayer(players[1], block.shape, gap, top, cell, gap, button);
    placePlayer(players[2], block.shape, width - gap - block.width, top, cell, gap, button);
    best.picture.width = Math.max(best.picture.width, 1);
    best.picture.height = Math.max(best.picture.height, 1);
    return best.picture;
  }

  function show() {
    if (!layer.hidden || stopped) return;
    layer.hidden = false;
    if (api.changed) api.changed();
  }

  // ---- Keys ----------------------------------------------------------------------------------

  var fingers = {};  // pointerId -> {code: the key it holds or null, onControl: it has touched one}
  var holders = {};  // code -> the fingers holding it
  var down = {};     // code -> its keydown sent, its keyup not yet
  var young = {};    // code -> pressed less than two animation frames ago

  function send(type, code) {
    window.dispatchEvent(new KeyboardEvent(type, {code: code, key: KEY_VALUES[code], bubbles: true, cancelable: true}));
  }

  function letGo(code) {
    if (!down[code]) return;
    down[code] = false;
    send("keyup", code);
  }

  // A key is held for two animation frames at least, so that the game, which reads the keys once
  // a frame, sees even the shortest tap.
  function press(code) {
    holders[code] = (holders[code] || 0) + 1;
    if (down[code]) return;
    down[code] = true;
    young[code] = true;
    send("keydown", code);
    requestAnimationFrame(function() {
      requestAnimationFrame(function() {
        young[code] = false;
        if (!holders[code]) letGo(code);
      });
    });
  }

  function release(code) {
    holders[code] -= 1;
    if (!holders[code] && !young[code]) letGo(code);
  }

  function controlOf(code) {
    return code ? layer.querySelector('[data-code="' + code + '"]') : null;
  }

  function inside(x, y, rect, slack) {
    return x >= rect.left - slack && x < rect.right + slack && y >= rect.top - slack && y < rect.bottom + slack;
  }

  // The key of the control at page point (x, y), or null. A pad is split by its diagonals into
  // its four directions, so that a finger sliding round it goes from one straight to the next; its
  // middle is no direction.
  function keyAt(x, y) {
    for (var whose in players) {
      var player = players[whose];
      var pad = player.pad.getBoundingClientRect();
      var cell = pad.width / 3;
      if (inside(x, y, pad, cell / 4)) {
        var dx = x - (pad.left + pad.width / 2), dy = y - (pad.top + pad.height / 2);
        if (Math.abs(dx) < cell / 3 && Math.abs(dy) < cell / 3) return null;
        var what = Math.abs(dx) > Math.abs(dy) ? (dx > 0 ? "right" : "left") : (dy > 0 ? "down" : "up");
        return player.buttons[what].dataset.code;
      }
      var buttons = [player.buttons.drop, player.buttons.light];
      for (var i = 0; i < buttons.length; i++) {
        var rect = buttons[i].getBoundingClientRect();
        if (inside(x, y, rect, rect.width / 8)) return buttons[i].dataset.code;
      }
    }
    return null;
  }

  function hold(finger, code) {
    if (code === finger.code) return;
    if (code) press(code);
    if (finger.code) release(finger.code);
    var before = controlOf(finger.code), after = controlOf(code);
    if (before && !holders[finger.code]) before.classList.remove("held");
    if (after) after.classList.add("held");
    finger.code = code;
  }

  // A finger holds the control under it; one put down on no control holds the tap key until it
  // reaches a control. Once it has been on a control, no control under it means no key.
  function follow(finger, x, y) {
    var code = layer.hidden ? null : keyAt(x, y);
    if (code) finger.onControl = true;
    else if (!finger.onControl) code = TAP_KEY;
    hold(finger, code);
  }

  function lift(id) {
    var finger = fingers[id];
    if (!finger) return;
    delete fingers[id];
    hold(finger, null);
  }

  // Every finger forgotten and every key let go at once (a hidden page sees no more fingers).
  function liftAll() {
    Object.keys(fingers).forEach(lift);
    Object.keys(down).forEach(function(code) {
      holders[code] = 0;
      young[code] = false;
      letGo(code);
    });
  }

  function playing() {
    return !stopped && (window.blastboardState === "loading" || window.blastboardState === "running");
  }

  // Where the browser offers it, the first tap asks for the whole screen (a tap's end is what
  // lets a page ask).
  var askedFullscreen = false;
  function askFullscreen() {
    if (askedFullscreen) return;
    askedFullscreen = true;
    var root = document.documentElement;
    var request = root.requestFullscreen || root.webkitRequestFullscreen;
    if (!request || document.fullscreenElement || document.webkitFullscreenElement) return;
    try {
      var asked = request.call(root, {navigationUI: "hide"});
      if (asked && asked.catch) asked.catch(function() {});
    } catch (error) {
    }
  }

  function isFinger(event) {
    return event.pointerType === "touch" || event.pointerType === "pen";
  }

  document.addEventListener("pointerdown", function(event) {
    if (!isFinger(event) || !playing()) return;
    show();
    var finger = fingers[event.pointerId] = {code: null, onControl: false};
    follow(finger, event.clientX, event.clientY);
  }, true);
  document.addEventListener("pointermove", function(event) {
    var finger = fingers[event.pointerId];
    if (finger) follow(finger, event.clientX, event.clientY);
  }, true);
  document.addEventListener("pointerup", function(event) {
    lift(event.pointerId);
    if (isFinger(event) && playing() && !layer.hidden) askFullscreen();
  }, true);
  document.addEventListener("pointercancel", function(event) { lift(event.pointerId); }, true);
  // A control pressed by a screen reader or a switch (a click on it: fingers never reach the
  // controls themselves, which take no pointer events) taps its key.
  layer.addEventListener("click", function(event) {
    var code = event.target.dataset && event.target.dataset.code;
    if (!code || !playing()) return;
    press(code);
    release(code);
  });
  document.addEventListener("visibilitychange", function() { if (document.hidden) liftAll(); });
  window.addEventListener("blur", liftAll);

  // While the game runs, a touch or a long press neither scrolls, zooms, selects nor opens a menu
  // (the page's style takes touch-action and selection away; these are what style cannot).
  document.addEventListener("contextmenu", function(event) { if (playing()) event.preventDefault(); });
  document.addEventListener("touchmove", function(event) { if (playing()) event.preventDefault(); },
                            {passive: false});
  document.addEventListener("dblclick", function(event) { if (playing()) event.preventDefault(); });
  document.addEventListener("gesturestart", function(event) { if (playing()) event.preventDefault(); });

  function stop() {
    liftAll();
    stopped = true;
    layer.hidden = true;
  }

  if (window.matchMedia && window.matchMedia("(pointer: coarse)").matches) show();
})();
