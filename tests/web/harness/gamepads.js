// gamepads.js -- put into the page before its own scripts: two stand-in pads in the standard
// mapping behind navigator.getGamepads, set by the test through window.__pads.set. Both are
// there from the start unless the test hides them (hideAll, before the page's scripts run) and
// makes them appear later (connect), as a browser shows a pad only once a button is pressed on it.
(() => {
  const ButtonCount = 17;
  const pads = [0, 1].map(index => ({
    id: 'Stand-in pad ' + (index + 1) + ' (STANDARD GAMEPAD Vendor: 0000 Product: 0000)',
    index, connected: true, mapping: 'standard', timestamp: 1,
    axes: [0, 0, 0, 0],
    buttons: Array.from({length: ButtonCount}, () => ({pressed: false, touched: false, value: 0})),
  }));
  const shown = [true, true];
  window.__pads = {
    reads: 0,
    hideAll() {
      shown.fill(false);
    },
    // The pad appears: the browser's gamepadconnected event, with the pad, on the window.
    connect(index) {
      shown[index] = true;
      pads[index].timestamp = performance.now();
      const event = new Event('gamepadconnected');
      Object.defineProperty(event, 'gamepad', {value: snapshot(pads[index])});
      window.dispatchEvent(event);
    },
    // set(pad index, [4 axes in -1..1], [indices of the pressed buttons])
    set(index, axes, pressed) {
      const pad = pads[index];
      pad.axes = axes.slice();
      pad.buttons = Array.from({length: ButtonCount}, (_, k) => {
        const down = pressed.includes(k);
        return {pressed: down, touched: down, value: down ? 1 : 0};
      });
      pad.timestamp = performance.now();  // readers look for a new time stamp to take new values
    },
  };
  // Like the browser's, every call gives fresh snapshots.
  const snapshot = pad => Object.freeze(Object.assign({}, pad, {
    axes: Object.freeze(pad.axes.slice()),
    buttons: Object.freeze(pad.buttons.map(b => Object.freeze(Object.assign({}, b)))),
  }));
  Object.defineProperty(Navigator.prototype, 'getGamepads', {
    configurable: true, writable: true,
    value: function getGamepads() {
      window.__pads.reads++;
      return [0, 1].map(index => shown[index] ? snapshot(pads[index]) : null).concat([null, null]);
    },
  });
})();
