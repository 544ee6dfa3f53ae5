// probe.js -- put into the page before its own scripts: counts, from outside the game, its flips
// (putImageData on the page's canvas) and the animation frames its requestAnimationFrame
// callbacks ran in, the timer callbacks it ran, and notes each change of the page's visibility.
(() => {
  const probe = window.__probe = {
    flips: 0,            // putImageData calls on <canvas id="canvas">
    frames: 0,           // animation frames in which at least one of the page's callbacks ran
    callbacks: 0,        // the page's requestAnimationFrame callbacks run
    timers: 0,           // the page's setTimeout callbacks run (the game's waits resume in them)
    flipsWhileHidden: 0, // flips made while document.hidden
    doubleFlips: 0,      // flips made in an animation frame that had already flipped
    frameOfLastFlip: -1,
    visibility: [],      // [state, flips so far, ms] at each visibilitychange
    keys: [],            // [type, code, defaultPrevented] of each key event, once dispatched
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
  CanvasRenderingContext2D.prototype.putImageData = function () {
    if (this.canvas && this.canvas.id === 'canvas') {
      probe.flips++;
      if (document.hidden) probe.flipsWhileHidden++;
      if (probe.frameOfLastFlip === probe.frames) probe.doubleFlips++;
      probe.frameOfLastFlip = probe.frames;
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
