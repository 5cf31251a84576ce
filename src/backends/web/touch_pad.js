// SPDX-License-Identifier: MIT
// The on-screen pad of a touch screen, and the text field that takes a name
// from the phone's own keyboard. Both press the game's keys as key events
// of the page, which the game takes through the same path as the keyboard's:
// a control held is a key held, and several may be held at once.
(function () {
  'use strict';
  const byId = (id) => document.getElementById(id);
  const pads = [byId('pad-move'), byId('pad-act')];
  const nameEntry = byId('name-entry'), nameField = byId('name-field');
  let controls = 'menu';  // what the game's keys mean now (page.js)

  // KeyboardEvent.key and .code of the keys the controls press.
  const KEYS = {
    Left: ['ArrowLeft', 'ArrowLeft'], Right: ['ArrowRight', 'ArrowRight'], Up: ['ArrowUp', 'ArrowUp'],
    Down: ['ArrowDown', 'ArrowDown'], Enter: ['Enter', 'Enter'], Backspace: ['Backspace', 'Backspace'],
    P: ['p', 'KeyP'], Q: ['q', 'KeyQ'], Y: ['y', 'KeyY'], N: ['n', 'KeyN'],
  };
  function send(type, key, code, repeat) {
    window.dispatchEvent(new KeyboardEvent(type, { key, code, repeat, bubbles: true, cancelable: true }));
  }

  // The controls held, newest last. When one goes up while others stay
  // down, the newest of those is pressed again, as if its key repeated, so
  // that a piece held to the left goes on to the left after a tap on Rotate.
  const held = [];
  function press(button) {
    if (held.includes(button)) return;
    held.push(button);
    button.classList.add('down');
    send('keydown', ...KEYS[button.dataset.key], false);
  }
  function release(button) {
    const at = held.indexOf(button);
    if (at < 0) return;
    held.splice(at, 1);
    button.classList.remove('down');
    send('keyup', ...KEYS[button.dataset.key], false);
    if (held.length) send('keydown', ...KEYS[held[held.length - 1].dataset.key], true);
  }

  // A touch screen shows the pad from its first touch on (or at once where
  // the main pointer is a finger); the page then says what its buttons do
  // rather than which keys do it.
  let touching = false;
  function useTouch() {
    if (touching) return;
    touching = true;
    document.documentElement.classList.add('touch');
    for (const pad of pads) pad.hidden = false;
    showNameEntry();
    window.dispatchEvent(new Event('resize'));  // the picture takes its new place
  }
  // A button's word wider than the button (a language's word for "Quit" is
  // often longer than the English one, which fits) is set smaller until it
  // fits, at each size of the screen.
  const SMALLEST_WORDS = 8;  // CSS pixels
  function fitWords() {
    for (const pad of pads) {
      for (const button of pad.querySelectorAll('button')) {
        button.style.fontSize = '';
        let size = parseFloat(getComputedStyle(button).fontSize);
        while (button.scrollWidth > button.clientWidth && size > SMALLEST_WORDS) button.style.fontSize = --size + 'px';
      }
    }
  }
  window.addEventListener('resize', fitWords);
  if (window.matchMedia('(pointer: coarse)').matches) useTouch();
  window.addEventListener('touchstart', useTouch, { capture: true, passive: true });

  for (const pad of pads) {
    for (const button of pad.querySelectorAll('button')) {
      button.tabIndex = -1;  // keys stay the game's
      button.addEventListener('pointerdown', (event) => {
        event.preventDefault();
        button.setPointerCapture(event.pointerId);
        button.heldBy = event.pointerId;
        press(button);
      });
      for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
        button.addEventListener(type, (event) => {
          if (button.heldBy === event.pointerId) release(button);
        });
      }
      // A click with no pointer behind it (a screen reader, a switch) is a tap.
      button.addEventListener('click', (event) => {
        if (event.detail !== 0) return;
        press(button);
        release(button);
      });
    }
    pad.addEventListener('contextmenu', (event) => event.preventDefault());
  }

  // What the pad's buttons do on the current screen: the ones that do
  // nothing there are dimmed, and the up and down arrows of the menu show as
  // arrows rather than as rotate and drop.
  const ACTIVE = {
    'menu': ['Left', 'Right', 'Up', 'Down', 'Enter'],
    'play': ['Left', 'Right', 'Up', 'Down', 'P', 'Q', 'Y', 'N'],
    'name entry': ['Enter'],
    'yes no': ['Y', 'N'],
  };
  function showControls() {
    document.documentElement.dataset.controls = controls;
    const active = ACTIVE[controls];
    for (const pad of pads) {
      for (const button of pad.querySelectorAll('button')) {
        button.classList.toggle('idle', !!active && !active.includes(button.dataset.key));
      }
    }
  }
  window.addEventListener('tumbrillcontrols', (event) => {
    controls = event.detail;
    typed.length = 0;
    for (const button of held.slice()) release(button);
    showControls();
    showNameEntry();
  });
  showControls();

  // Name entry on a touch screen: a text field whose characters go to the
  // game as the keys that type them, with Backspace and Enter; it stays
  // empty itself.
  function showNameEntry() {
    const shown = touching && controls === 'name entry';
    if (nameEntry.hidden === !shown) return;
    nameEntry.hidden = !shown;
    if (shown) nameField.focus({ preventScroll: true });
    else nameField.blur();
  }
  // The game sweeps away keys typed ahead of its name entry, so the
  // characters of a word typed or pasted at once go to it one by one, each
  // once the game waits for the next.
  const typed = [];
  let feeding = false;
  function feed() {
    feeding = typed.length > 0;
    if (!feeding) return;
    if (typeof Module === 'object' && Module['_tumbrill_waits_for_key'] && Module['_tumbrill_waits_for_key']()) {
      const [key, code] = typed.shift();
      send('keydown', key, code, false);
      send('keyup', key, code, false);
    }
    setTimeout(feed, 10);
  }
  function tap(key, code) {
    typed.push([key, code]);
    if (!feeding) feed();
  }
  function typeText(text) {
    for (const character of text || '') tap(character, '');
  }
  // Keys typed into the field reach the game through the field's input, not
  // twice: a key that types text is left to the field, Enter and Backspace
  // go to the game as the page's own events.
  for (const type of ['keydown', 'keyup']) {
    window.addEventListener(type, (event) => {
      if (event.target !== nameField || !event.isTrusted) return;
      event.stopImmediatePropagation();
      if ((event.key === 'Enter' || event.key === 'Backspace') && type === 'keydown') {
        event.preventDefault();
        tap(...KEYS[event.key]);
      }
    }, true);
  }
  nameField.addEventListener('beforeinput', (event) => {
    if (event.isComposing || event.inputType === 'insertCompositionText') return;
    event.preventDefault();
    if (event.inputType.startsWith('insert') && event.inputType !== 'insertLineBreak' &&
        event.inputType !== 'insertParagraph') typeText(event.data);
    else if (event.inputType === 'deleteContentBackward') tap(...KEYS.Backspace);
    else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') tap(...KEYS.Enter);
  });
  nameField.addEventListener('compositionend', (event) => {
    typeText(event.data);
    nameField.value = '';
  });
})();
