// SPDX-License-Identifier: MIT
// The page's settings: other keys for the commands of play, and the volume,
// in a panel over the picture that a finger or the keyboard works, kept in
// the browser's storage for this page. A key bound to a command gives the
// game that command's own key while a game is played, and is itself
// elsewhere (in the menu, a name, the prompts), as the desktop's [keys]
// table does; the command's own key keeps working. F1 or the bar's
// "Settings" opens the panel, Escape or "Close" closes it. Loaded before the game,
// so that its listeners see each key before the game does.
var tumbrillSettings = (function () {
  'use strict';
  const STORAGE_KEY = 'tumbrill-settings';
  const byId = (id) => document.getElementById(id);
  // The commands of play, with the KeyboardEvent.key and .code of their own keys.
  const COMMANDS = [
    { name: 'left', label: 'Left', key: 'ArrowLeft', code: 'ArrowLeft' },
    { name: 'right', label: 'Right', key: 'ArrowRight', code: 'ArrowRight' },
    { name: 'rotate', label: 'Rotate', key: 'ArrowUp', code: 'ArrowUp' },
    { name: 'drop', label: 'Drop', key: 'ArrowDown', code: 'ArrowDown' },
    { name: 'pause', label: 'Pause', key: 'p', code: 'KeyP' },
    { name: 'quit', label: 'Quit', key: 'q', code: 'KeyQ' },
  ];
  const DEFAULTS = { volume: 100, keys: {} };

  // What the storage holds, anything unknown or out of range left out.
  function read() {
    let stored = null;
    try {
      stored = JSON.parse(localStorage.getItem(STORAGE_KEY) || 'null');
    } catch (error) {
      stored = null;  // no storage, or not JSON: the defaults
    }
    const settings = { volume: DEFAULTS.volume, keys: {} };
    if (!stored || typeof stored !== 'object') return settings;
    if (Number.isInteger(stored.volume) && stored.volume >= 0 && stored.volume <= 100) settings.volume = stored.volume;
    if (stored.look === 'crt') settings.look = 'crt';
    if (stored.responsive === true) settings.responsive = true;
    const keys = stored.keys && typeof stored.keys === 'object' ? stored.keys : {};
    for (const command of COMMANDS) {
      const code = keys[command.name];
      if (typeof code === 'string' && code && !conflict(settings.keys, command, code)) settings.keys[command.name] = code;
    }
    return settings;
  }
  // The key (KeyboardEvent.code) a command is pressed with.
  function codeOf(keys, command) {
    return keys[command.name] || command.code;
  }
  // The command other than `command` that `code` already presses; null when none.
  function conflict(keys, command, code) {
    return COMMANDS.find((other) => other !== command && codeOf(keys, other) === code) || null;
  }
  // The keys with a name of their own, by the names of their codes: the
  // panel says them in the page's language. A letter or a digit is itself;
  // what the storage keeps is the code, whatever the language.
  const NAMED_KEYS = new Set(['Left', 'Right', 'Up', 'Down', 'Space', 'Enter', 'Escape', 'Backspace', 'Tab',
                              'ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft', 'AltRight',
                              'Home', 'End', 'PageUp', 'PageDown', 'Insert', 'Delete', 'NumpadEnter', 'NumpadAdd',
                              'NumpadSubtract', 'NumpadMultiply', 'NumpadDivide', 'NumpadDecimal']);
  function nameOfCode(code) {
    const name = code.replace(/^Key/, '').replace(/^Digit/, '').replace(/^Arrow/, '');
    const keypadDigit = /^Numpad([0-9])$/.exec(code);
    if (keypadDigit) return tumbrillFill('Numpad{1}', [keypadDigit[1]]);
    return NAMED_KEYS.has(name) ? tumbrillText(name) : name;
  }
  // A command's name as the page shows it, and the name of its key now.
  const labelOf = (command) => tumbrillText(command.label);
  const keyOf = (command) => nameOfCode(codeOf(settings.keys, command));

  const settings = read();
  let problem = '';
  function write() {
    try {
      localStorage.setItem(STORAGE_KEY, JSON.stringify(settings));
      problem = '';
    } catch (error) {
      problem = tumbrillText('This browser keeps no settings for this page: they last until it is closed.');
    }
  }

  // Keys on their way to the game. While the panel is open they are the
  // panel's; in a game, a bound key becomes its command's own key.
  const panel = byId('settings');
  const mapped = new Map();  // code held -> the command it pressed
  let binding = null;        // the command waiting for its new key
  const playing = () => !!window.tumbrill && window.tumbrill.controls() === 'play';
  function send(type, command, repeat) {
    window.dispatchEvent(new KeyboardEvent(type, { key: command.key, code: command.code, repeat, bubbles: true,
                                                   cancelable: true }));
  }
  window.addEventListener('keydown', (event) => {
    if (!event.isTrusted) return;
    if (!panel.hidden) {
      event.stopImmediatePropagation();
      if (binding) {
        event.preventDefault();
        bind(binding, event.code);
      } else if (event.key === 'Escape') {
        close();
      }
      return;
    }
    if (event.code === 'F1' && !event.repeat) {  // the panel from the keyboard
      event.stopImmediatePropagation();
      event.preventDefault();
      open();
      return;
    }
    const command = mapped.get(event.code) ||
                    (playing() ? COMMANDS.find((c) => settings.keys[c.name] === event.code) : null);
    if (!command || command.code === event.code) return;
    event.stopImmediatePropagation();
    event.preventDefault();
    mapped.set(event.code, command);
    send('keydown', command, event.repeat);
  }, true);
  window.addEventListener('keyup', (event) => {
    if (!event.isTrusted) return;
    const command = mapped.get(event.code);
    if (command) {
      event.stopImmediatePropagation();
      mapped.delete(event.code);
      send('keyup', command, false);
    } else if (!panel.hidden) {
      event.stopImmediatePropagation();
    }
  }, true);

  // The panel: a row for each command, the volume, the defaults.
  const rows = byId('settings-keys'), message = byId('settings-message'), volume = byId('volume');
  function show() {
    rows.replaceChildren();
    for (const command of COMMANDS) {
      const button = document.createElement('button');
      button.dataset.command = command.name;
      button.textContent = binding === command ? tumbrillText('Press a key\u2026') : keyOf(command);
      button.setAttribute('aria-label', tumbrillFill('{1}: {2}', [labelOf(command), button.textContent]));
      button.addEventListener('click', () => {
        binding = command;
        message.textContent = tumbrillFill('Press the key for {1} (Escape: keep {2}).', [labelOf(command), keyOf(command)]);
        show();
        rows.querySelector(`[data-command="${command.name}"]`).focus();
      });
      const label = document.createElement('span');
      label.textContent = labelOf(command);
      rows.append(label, button);
    }
    volume.value = String(settings.volume);
    byId('volume-value').textContent = settings.volume + ' %';
    if (problem) message.textContent = problem;
  }
  function bind(command, code) {
    binding = null;
    if (code === 'Escape') {
      message.textContent = tumbrillFill('{1} keeps {2}.', [labelOf(command), keyOf(command)]);
    } else if (conflict(settings.keys, command, code)) {
      message.textContent = tumbrillFill('{1} is already {2}\u2019s key: {3} keeps {4}.',
                                         [nameOfCode(code), labelOf(conflict(settings.keys, command, code)),
                                          labelOf(command), keyOf(command)]);
    } else {
      if (code === command.code) delete settings.keys[command.name];
      else settings.keys[command.name] = code;
      write();
      message.textContent = tumbrillFill('{1} is now {2}.', [labelOf(command), nameOfCode(code)]);
    }
    show();
    rows.querySelector(`[data-command="${command.name}"]`).focus();
  }
  function open() {
    binding = null;
    message.textContent = '';
    show();
    panel.hidden = false;
    rows.querySelector('button').focus();
  }
  function close() {
    binding = null;
    panel.hidden = true;
    document.activeElement.blur();  // keys go back to the game
  }
  byId('settings-button').addEventListener('click', open);
  byId('settings-close').addEventListener('click', close);
  byId('settings-defaults').addEventListener('click', () => {
    settings.keys = {};
    write();
    message.textContent = tumbrillText('Every command has its own key again.');
    show();
  });
  // The CRT look (page.css): kept as "look": "crt", none for the sharp picture.
  const crt = byId('crt-look');
  function showLook() {
    crt.checked = settings.look === 'crt';
    document.documentElement.classList.toggle('crt', crt.checked);
  }
  showLook();
  crt.addEventListener('change', () => {
    if (crt.checked) settings.look = 'crt';
    else delete settings.look;
    write();
    showLook();
  });
  // The responsive keys (the desktop's --responsive): a tap of a key, of
  // the touch pad or of a gamepad between two looks of the game at the keys
  // still counts. Kept as "responsive": true, none for the game's own rule;
  // the game takes the switch at once.
  const responsive = byId('responsive-keys');
  responsive.checked = !!settings.responsive;
  responsive.addEventListener('change', () => {
    if (responsive.checked) settings.responsive = true;
    else delete settings.responsive;
    write();
    const tell = typeof Module === 'object' && Module['_tumbrill_set_responsive'];
    if (tell) tell(responsive.checked ? 1 : 0);
  });
  volume.addEventListener('input', () => {
    settings.volume = Number(volume.value);
    write();
    show();
  });

  // The share of the speaker's level the page plays at, 0 to 1, and
  // whether the keys are the responsive ones.
  return { gain: () => settings.volume / 100, responsive: () => !!settings.responsive };
})();
