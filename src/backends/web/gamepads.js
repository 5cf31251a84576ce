// SPDX-License-Identifier: MIT
// Gamepads through the browser's Gamepad API (its standard mapping), with
// the desktop's default buttons: each button presses the keys of the
// commands it has on the current screen, as key events of the page, as the
// on-screen pad does. Pads may come and go while the page runs.
(function () {
  'use strict';
  // KeyboardEvent.key and .code of the keys the buttons press.
  const KEYS = {
    Left: ['ArrowLeft', 'ArrowLeft'], Right: ['ArrowRight', 'ArrowRight'], Up: ['ArrowUp', 'ArrowUp'],
    Down: ['ArrowDown', 'ArrowDown'], Enter: ['Enter', 'Enter'], Space: [' ', 'Space'],
    P: ['p', 'KeyP'], Q: ['q', 'KeyQ'], Y: ['y', 'KeyY'], N: ['n', 'KeyN'],
  };
  // The standard mapping's buttons.
  const A = 0, B = 1, BACK = 8, START = 9, UP = 12, DOWN = 13, LEFT = 14, RIGHT = 15;
  // The desktop's defaults (README "Controls"): the keys of each button on
  // each screen. A button with an answer and a command of play types the
  // answer first; the key pressed last stands on the port and goes up when
  // the button does.
  const BUTTONS = {
    'menu': { [LEFT]: ['Left'], [RIGHT]: ['Right'], [UP]: ['Up'], [DOWN]: ['Down'], [A]: ['Enter'] },
    'play': { [LEFT]: ['Left'], [RIGHT]: ['Right'], [UP]: ['Up'], [DOWN]: ['Down'], [A]: ['Y', 'Up'],
              [B]: ['N', 'Down'], [START]: ['P'], [BACK]: ['Q'] },
    'name entry': { [A]: ['Enter'], [START]: ['Enter'] },
    'yes no': { [A]: ['Y'], [B]: ['N'] },
  };
  // Where any key will do, any button is the space bar.
  const ANY_KEY = ['demo', 'any key'];
  // How far the left stick must lean, of 1: past the drift of a worn stick.
  const DEAD_ZONE = 12000 / 32767;

  function send(type, name) {
    const [key, code] = KEYS[name];
    window.dispatchEvent(new KeyboardEvent(type, { key, code, bubbles: true, cancelable: true }));
  }

  let controls = 'menu';
  window.addEventListener('tumbrillcontrols', (event) => {
    controls = event.detail;
  });

  // Per pad: the buttons down at the last look, and the key each one left
  // on the port.
  const pads = new Map();
  function keysOf(button) {
    if (ANY_KEY.includes(controls)) return ['Space'];
    return (BUTTONS[controls] || {})[button] || [];
  }
  function press(pad, button) {
    const keys = keysOf(button);
    for (const name of keys) send('keydown', name);
    if (keys.length) pad.held.set(button, keys[keys.length - 1]);
  }
  function release(pad, button) {
    const name = pad.held.get(button);
    if (!name) return;
    pad.held.delete(button);
    send('keyup', name);
  }
  // The stick is the D-pad: the stronger axis past the dead zone wins.
  function stickButton(x, y) {
    if (Math.abs(x) < DEAD_ZONE && Math.abs(y) < DEAD_ZONE) return -1;
    if (Math.abs(x) >= Math.abs(y)) return x < 0 ? LEFT : RIGHT;
    return y < 0 ? UP : DOWN;
  }
  function look(gamepad) {
    let pad = pads.get(gamepad.index);
    if (!pad) {
      pad = { down: new Set(), held: new Map() };
      pads.set(gamepad.index, pad);
    }
    const down = new Set();
    gamepad.buttons.forEach((button, i) => {
      if (button.pressed) down.add(i);
    });
    const leaning = stickButton(gamepad.axes[0] || 0, gamepad.axes[1] || 0);
    if (leaning >= 0) down.add(leaning);
    for (const button of pad.down) if (!down.has(button)) release(pad, button);
    for (const button of down) if (!pad.down.has(button)) press(pad, button);
    pad.down = down;
  }
  function unplug(index) {
    const pad = pads.get(index);
    if (!pad) return;
    for (const button of pad.held.keys()) release(pad, button);
    pads.delete(index);
  }

  // The browser tells of a pad once it is used; from then on the page looks
  // at the pads once a display frame, for as long as one is there.
  let looking = false;
  function lookAll() {
    const present = new Set();
    for (const gamepad of navigator.getGamepads()) {
      if (!gamepad || !gamepad.connected || gamepad.mapping !== 'standard') continue;
      present.add(gamepad.index);
      look(gamepad);
    }
    for (const index of pads.keys()) if (!present.has(index)) unplug(index);
    looking = present.size > 0;
    if (looking) requestAnimationFrame(lookAll);
  }
  window.addEventListener('gamepadconnected', () => {
    if (!looking) lookAll();
  });
  window.addEventListener('gamepaddisconnected', (event) => unplug(event.gamepad.index));
})();
