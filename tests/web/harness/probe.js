// probe.js -- put into the page before its own scripts: counts, from outside the game, its flips
// and the animation frames its requestAnimationFrame callbacks ran in, the timer callbacks it ran,
// the pictures it handed to the canvas, and notes each change of the page's visibility.
//
// A flip is counted where the game reports it: every flip calls window.blastboardOnFlip(rects)
// once, with the number of rectangles it is about to hand to the canvas (0 when the frame changed
// nothing, and then it makes no call on the canvas at all).
(() => {
  const probe = window.__probe = {
    flips: 0,            // the game's flips (window.blastboardOnFlip calls)
    frames: 0,           // animation frames in which at least one of the page's callbacks ran
    callbacks: 0,        // the page's requestAnimationFrame callbacks run
    timers: 0,           // the page's setTimeout callbacks run (the game's waits resume in them)
    flipsWhileHidden: 0, // flips made while document.hidden
    doubleFlips: 0,      // flips made in an animation frame that had already flipped
    frameOfLastFlip: -1,
    emptyFlips: 0,       // flips that handed the canvas nothing
    puts: 0,             // putImageData calls on <canvas id="canvas">, at a flip or not
    putPixels: 0,        // the pixels they put
    visibility: [],      // [state, flips so far, ms] at each visibilitychange
    keys: [],            // [type, code, defaultPrevented] of each key event, once dispatched
  };
  window.blastboardOnFlip = rects => {
    probe.flips++;
    if (rects === 0) probe.emptyFlips++;
    if (document.hidden) probe.flipsWhileHidden++;
    if (probe.frameOfLastFlip === probe.frames) probe.doubleFlips++;
    probe.frameOfLastFlip = probe.frames;
  };
  const request = window.requestAnimationFrame;
  let lastFrameTime = null;
  window.requestAnimationFrame = function (callback) {
    return request.call(window, function (time) {
      // Callbacks of one frame get the same time stamp.
      if (time !== lastFrameTime) {
        lastFrameTime = time;
        probe.frames++;
      }
      probe.callbacks++;
      return callback.apply(this, arguments);
    });
  };
  const timeout = window.setTimeout;
  window.setTimeout = function (callback, ...rest) {
    if (typeof callback !== 'function') return timeout.call(window, callback, ...rest);
    return timeout.call(window, function () {
      probe.timers++;
      return callback.apply(this, arguments);
    }, ...rest);
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, x, y, ...dirty) {
    if (this.canvas && this.canvas.id === 'canvas') {
      probe.puts++;
      probe.putPixels += dirty.length === 4 ? dirty[2] * dirty[3] : image.width * image.height;
    }
    return put.apply(this, arguments);
  };
  // Seen first (the page's own listeners come later); whether a listener prevented the
  // browser's own action is known once the event has been dispatched to all of them.
  for (const type of ['keydown', 'keyup']) {
    window.addEventListener(type, event => {
      timeout.call(window, () => probe.keys.push([type, event.code, event.defaultPrevented]), 0);
    }, true);
  }
  document.addEventListener('visibilitychange', () => {
    probe.visibility.push([document.visibilityState, probe.flips, performance.now()]);
  });
})();
