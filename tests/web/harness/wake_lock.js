// wake_lock.js -- put into the page before its own scripts: a stand-in navigator.wakeLock that
// keeps the browser's rules (no lock for a hidden page; the locks go when the page is hidden)
// and counts, in window.__wakeLock, what the page asked for and let go.
(() => {
  const log = window.__wakeLock = {
    requests: 0, refused: 0, held: 0, releasedByPage: 0, releasedByBrowser: 0, types: [],
  };
  const live = new Set();
  class Sentinel extends EventTarget {
    constructor(type) {
      super();
      this.type = type;
      this.released = false;
      this.onrelease = null;
    }
    end(byPage) {
      if (this.released) return;
      this.released = true;
      live.delete(this);
      log.held = live.size;
      if (byPage) log.releasedByPage++; else log.releasedByBrowser++;
      const event = new Event('release');
      this.dispatchEvent(event);
      if (typeof this.onrelease === 'function') this.onrelease(event);
    }
    release() {
      this.end(true);
      return Promise.resolve();
    }
  }
  const wakeLock = {
    request(type = 'screen') {
      log.requests++;
      log.types.push(type);
      if (type !== 'screen' || document.hidden) {
        log.refused++;
        return Promise.reject(new DOMException('the page is not visible', 'NotAllowedError'));
      }
      const sentinel = new Sentinel(type);
      live.add(sentinel);
      log.held = live.size;
      return Promise.resolve(sentinel);
    },
  };
  Object.defineProperty(Navigator.prototype, 'wakeLock', {configurable: true, get: () => wakeLock});
  // As the browser does: a hidden page loses its locks (this listener runs before the page's).
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) for (const sentinel of [...live]) sentinel.end(false);
  });
})();
