// The web floor: the same job in plain JavaScript, for bench/web. A canvas of
// the client area's device pixels, the sprite decoded by the browser, drawn
// at its place; each arrow key-down moves it 4 pixels and draws again.
// Unscaled, at a devicePixelRatio of 1 (the benchmark's).
'use strict';
(() => {
  const canvas = document.createElement('canvas');
  canvas.width = 562;
  canvas.height = 387;
  canvas.tabIndex = 0;
  canvas.style.cssText = 'display:block;outline:none';
  document.body.appendChild(canvas);
  canvas.focus();
  const context = canvas.getContext('2d');
  const steps = {ArrowLeft: [-4, 0], ArrowUp: [0, -4], ArrowRight: [4, 0], ArrowDown: [0, 4]};
  let x = 232, y = 120, sprite = null;
  const draw = () => {
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.drawImage(sprite, 0, 0, 57, 57, x, y, 57, 57);
  };
  const image = new Image();
  image.src = 'sprite.jpg';
  image.decode().then(() => {
    sprite = image;
    draw();
  });
  canvas.addEventListener('keydown', (e) => {
    const step = steps[e.key];
    if (!step) return;
    e.preventDefault();
    x += step[0];
    y += step[1];
    if (sprite) draw();
  });
})();
