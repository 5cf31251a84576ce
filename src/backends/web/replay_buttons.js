// SPDX-License-Identifier: MIT
// The buttons of a replay's controls, shown while recorded games play, and
// the line that tells how the replay stands (the window's title). Each
// button presses the key that does the same in the window, as a key event of
// the page, which the game takes as it takes the keyboard's; Stop presses
// Escape, which leaves the replay for the title. While the replay plays the
// touch pad is hidden: its keys would leave the replay too, and the bar
// takes the touches.
(function () {
  'use strict';
  const bar = document.getElementById('replay'), statusLine = document.getElementById('replay-status');
  const pause = bar.querySelector('button[data-code="Space"]');
  // KeyboardEvent.key of the keys the buttons press, by KeyboardEvent.code.
  const KEYS = { PageUp: 'PageUp', Home: 'Home', ArrowDown: 'ArrowDown', Space: ' ', ArrowRight: 'ArrowRight',
                 ArrowUp: 'ArrowUp', PageDown: 'PageDown', Escape: 'Escape' };
  function send(type, code) {
    window.dispatchEvent(new KeyboardEvent(type, { key: KEYS[code], code, bubbles: true, cancelable: true }));
  }

  for (const button of bar.querySelectorAll('button')) {
    const code = button.dataset.code;
    button.tabIndex = -1;  // keys stay the game's
    button.title = button.getAttribute('aria-label');
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      button.setPointerCapture(event.pointerId);
      button.heldBy = event.pointerId;
      button.classList.add('down');
      send('keydown', code);
    });
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
      button.addEventListener(type, (event) => {
        if (button.heldBy !== event.pointerId) return;
        button.heldBy = undefined;
        button.classList.remove('down');
        button.blur();  // a key pressed later is the game's, not the button's
        send('keyup', code);
      });
    }
    // A click with no pointer behind it (a screen reader, a switch) is a tap.
    button.addEventListener('click', (event) => {
      if (event.detail !== 0) return;
      send('keydown', code);
      send('keyup', code);
    });
    button.addEventListener('contextmenu', (event) => event.preventDefault());
  }

  // The game tells how the replay stands in English ("game 1 of 2, 0:12,
  // 4x, paused"); the bar shows it in the page's language.
  function shown(status, paused) {
    const parts = status.match(/^game (\d+) of (\d+), ([^,]+), ([^,]+)/);
    if (!parts) return status;
    return window.tumbrillFill(paused ? 'game {1} of {2}, {3}, {4}, paused' : 'game {1} of {2}, {3}, {4}',
                               parts.slice(1));
  }

  window.addEventListener('tumbrillreplay', (event) => {
    const status = event.detail;
    if (bar.hidden !== !status) {
      bar.hidden = !status;
      document.documentElement.classList.toggle('replaying', !!status);
      window.dispatchEvent(new Event('resize'));  // the picture takes its new place
    }
    const paused = status.endsWith(', paused');
    statusLine.textContent = shown(status, paused);
    pause.setAttribute('aria-pressed', String(paused));
    pause.textContent = paused ? '\u25B6\uFE0E' : '\u25AE\u25AE';
  });
})();
