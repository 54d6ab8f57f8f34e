// The web window's side in the page (an emscripten JS library): its canvas,
// its size in device and CSS pixels, its pixels, and the density it is shown at.
mergeInto(LibraryManager.library, {
  // The canvas goes into the page as the window opens, and takes the
  // keyboard. A change of devicePixelRatio (zoom, another monitor) calls back
  // once per change, through a media query for the ratio in force.
  web_open_canvas: function(caption, window) {
    const canvas = document.createElement('canvas');
    canvas.id = 'window';
    canvas.tabIndex = 0;
    canvas.style.cssText = 'display:block;outline:none';
    document.title = UTF8ToString(caption);
    document.body.appendChild(canvas);
    canvas.focus();
    const watch = () => {
      matchMedia('(resolution: ' + devicePixelRatio + 'dppx)').addEventListener('change', () => {
        _web_density_changed(window);
        watch();
      }, {once: true});
    };
    watch();
  },
  web_open_canvas__deps: ['web_density_changed'],

  // Backed by exactly the client area's device pixels, shown at that size
  // over the ratio in CSS pixels: the browser then scales nothing.
  web_size_canvas: function(width, height) {
    const canvas = document.getElementById('window');
    canvas.width = width;
    canvas.height = height;
    canvas.style.width = width / devicePixelRatio + 'px';
    canvas.style.height = height / devicePixelRatio + 'px';
  },

  web_put_pixels: function(rgba, width, height, x, y, w, h) {
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    const context = document.getElementById('window').getContext('2d');
    context.putImageData(new ImageData(pixels, width, height), 0, 0, x, y, w, h);
  },

  web_close_canvas: function() {
    document.getElementById('window').remove();
  },
});
