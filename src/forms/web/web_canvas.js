// The web window's side in the page (an emscripten JS library): its canvas,
// its size in device and CSS pixels, its pixels, and the density it is shown at.
mergeInto(LibraryManager.library, {
  // The canvas goes into the page as the window opens, and takes the
  // keyboard. A change of devicePixelRatio (zoom, another monitor) calls back
  // once per change.
  web_open_canvas: function(caption, owner) {
    const canvas = document.createElement('canvas');
    canvas.id = 'client-area';
    canvas.tabIndex = 0;
    canvas.style.cssText = 'display:block;outline:none';
    document.title = UTF8ToString(caption);
    document.body.appendChild(canvas);
    canvas.focus();
    // Browsers tell a change of the ratio by the media query, by a resize of
    // the page or by both: each is checked against the ratio last laid out.
    let ratio = devicePixelRatio, query = null;
    const watch = () => {
      if (query) query.removeEventListener('change', check);
      query = matchMedia('(resolution: ' + ratio + 'dppx)');
      query.addEventListener('change', check);
    };
    const changed = () => {
      if (devicePixelRatio === ratio) return false;
      ratio = devicePixelRatio;
      watch();
      _web_density_changed(owner);
      return true;
    };
    // The event can come some frames before the ratio it tells of: looked at
    // again for a few frames after it, then never until the next event.
    let frames = 0;  // frames left to look at; -1 once the window has gone
    const look = () => {
      if (frames < 0) return;
      if (changed() || --frames === 0) frames = 0;
      else requestAnimationFrame(look);
    };
    const check = () => {
      if (frames < 0 || changed()) return;
      if (frames === 0) requestAnimationFrame(look);
      frames = 30;
    };
    watch();
    addEventListener('resize', check);
    // Nothing calls back into a window that has gone.
    canvas.unwatch = () => {
      frames = -1;
      query.removeEventListener('change', check);
      removeEventListener('resize', check);
    };
  },
  web_open_canvas__deps: ['web_density_changed'],

  // Backed by exactly the client area's device pixels, shown at that size
  // over the ratio in CSS pixels: the browser then scales nothing.
  web_size_canvas: function(width, height) {
    const canvas = document.getElementById('client-area');
    canvas.width = width;
    canvas.height = height;
    canvas.style.width = width / devicePixelRatio + 'px';
    canvas.style.height = height / devicePixelRatio + 'px';
  },

  web_put_pixels: function(rgba, width, height, x, y, w, h) {
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    const context = document.getElementById('client-area').getContext('2d');
    context.putImageData(new ImageData(pixels, width, height), 0, 0, x, y, w, h);
  },

  web_close_canvas: function() {
    const canvas = document.getElementById('client-area');
    canvas.unwatch();
    canvas.remove();
  },
});
