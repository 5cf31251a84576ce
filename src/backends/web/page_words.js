// SPDX-License-Identifier: MIT
// The page's own words in the player's language: the first of the
// browser's languages (navigator.languages) that the page has the words of
// (messages.js, made from the program's catalogues in po/), else English.
// The words of the game's own screens, drawn in the canvas, stay as they
// are. Texts are matched whole, with their spaces and line breaks made
// one space, against the list below; tumbrillText() gives a text the page
// writes later in the same language, when it is one of the list, and
// tumbrillFill() a sentence with its parts put in ({1}, {2}, ... in the
// order the language puts them). The verifier's reasons why a recording is
// not one the game could have played come from the game's own catalogue
// entries (tools/page_messages.py takes them with the page's words).
(function () {
  'use strict';
  // Marks a text for the catalogues (xgettext's N_): the list below is the
  // page's words, which tools/page_messages.py writes into messages.js.
  function N_(english) { return english; }
  var WORDS = [
    N_('Tumbrill, the game\'s picture'),
    N_('The falling-block game\'s 320 by 200 picture: the well in the middle, where the pieces fall and full ' +
       'rows clear; the next piece, the score, the lines and the level on the right. What the screen shows, the ' +
       'level, the lines and the score are read out as they change.'),
    N_('The table of high scores that this browser keeps for Tumbrill cannot be read: it has been damaged, ' +
       'or it is not a Tumbrill score file. The game\'s own words:'),
    N_('Nothing has been changed. You may keep a copy first with \u201cDownload scores\u201d, or start with an ' +
       'empty table; the damaged one is then kept aside in the browser, not thrown away.'),
    N_('Start with an empty table'),
    N_('Settings'),
    N_('Keys of play (a key you choose acts in a game; elsewhere it is itself):'),
    N_('Volume'),
    N_('CRT look: scanlines and a glow'),
    N_('Responsive keys: a short tap counts'),
    N_('Default keys'),
    N_('Close'),
    N_('Your name:'),
    N_('Rotate'), N_('Left'), N_('Right'), N_('Drop'), N_('Pause'), N_('Quit'), N_('Yes'), N_('No'),
    N_('{1}: {2}'),
    N_('Up'), N_('Down'), N_('Space'), N_('Enter'), N_('Escape'), N_('Backspace'), N_('Tab'), N_('ShiftLeft'),
    N_('ShiftRight'), N_('ControlLeft'), N_('ControlRight'), N_('AltLeft'), N_('AltRight'), N_('Home'), N_('End'),
    N_('PageUp'), N_('PageDown'), N_('Insert'), N_('Delete'), N_('Numpad{1}'), N_('NumpadEnter'), N_('NumpadAdd'),
    N_('NumpadSubtract'), N_('NumpadMultiply'), N_('NumpadDivide'), N_('NumpadDecimal'),
    N_('Press the key for {1} (Escape: keep {2}).'),
    N_('{1} keeps {2}.'),
    N_('{1} is already {2}\u2019s key: {3} keeps {4}.'),
    N_('{1} is now {2}.'),
    N_('This browser keeps no settings for this page: they last until it is closed.'),
    N_('Previous game'), N_('Game again'), N_('Slower'), N_('One tick forward'), N_('Faster'), N_('Next game'),
    N_('Stop'),
    N_('Drop a recording to watch it'),
    N_('Tumbrill has ended.'),
    N_('Watch again'),
    N_('Play again'),
    N_('Fullscreen'),
    N_('Mute'),
    N_('Download scores'),
    N_('Load scores\u2026'),
    N_('Watch a game\u2026'),
    N_('Copy link'),
    N_('Save recording'),
    N_('Submit to the leaderboard'),
    N_('Verified: the server replayed the game, and the game could have been played so; ' +
       'it does not prove that a person played it at speed.'),
    N_('Your name on the leaderboard (1 to 10 characters):'),
    N_('Sending the game\u2026'),
    N_('The leaderboard could not be reached; the game is still here to send.'),
    N_('Kept on the leaderboard, rank: {1}.'),
    N_('The leaderboard refused the game: {1}'),
    N_('This browser cannot run WebAssembly, which the game needs.'),
    N_('This browser has no Web Audio: the game plays without sound.'),
    N_('No sound: {1}'),
    N_('The game cannot start: {1}'),
    N_('Replace the stored scores with {1}? The game starts again.'),
    N_('The scores could not be kept in this browser: its storage is full or not allowed. ' +
       '"Download scores" saves them as a file.'),
    N_('No score file is stored yet.'),
    N_('This browser does not allow fullscreen here.'),
    N_('The scores that other tabs of this page stored cannot be read here; this tab saves its own.'),
    N_('The recorded game has ended.'),
    N_('Play'),
    N_('Why?'),
    N_('This game cannot be watched.'),
    N_('A real game: the game could have played every move of this recording.'),
    N_('Changed or damaged: this recording has moves the game could not have played. It plays all the same.'),
    N_('game {1}, tick {2}: {3}.'),
    N_('game {1}, its header: {2}.'),
    N_('this browser cannot decompress the link'),
    N_('the link is damaged: it is not base64url'),
    N_('the link is damaged: it does not decompress'),
    N_('too large for the memory this browser gives the page'),
    N_('line {1}: {2}'),
    N_('the recording in the link is too large (more than {1} bytes, the most the game reads of a file)'),
    N_('This browser cannot compress {1} into a link.'),
    N_('{1} is too large for a recording ({2} bytes; at most {3}).'),
    N_('{1} cannot be read ({2}).'),
    N_('{1} makes a link too long for a browser ({2} characters; at most {3}).'),
    N_('Link copied'),
    N_('This browser did not let the page copy the link'),
    N_('Press a key\u2026'),
    N_('Every command has its own key again.'),
    N_('Title screen: the menu. Up and Down choose, Left and Right change the start level, Enter selects.'),
    N_('Game.'),
    N_('The demo plays; any key stops it.'),
    N_('A recorded game plays: Space pauses, Page Down is the next game, Escape stops.'),
    N_('Game over: a high score. Type your name and press Enter.'),
    N_('Game over. Play again? Y or N.'),
    N_('The table of high scores; any key goes on.'),
    N_('Paused; P goes on.'),
    N_('Quit? Y or N.'),
    N_('Level {1}.'),
    N_('Lines {1}.'),
    N_('Score {1}.'),
    N_('game {1} of {2}, {3}, {4}'),
    N_('game {1} of {2}, {3}, {4}, paused'),
  ];
  var catalogues = window.tumbrillMessages || {};

  function chosenLanguage() {
    var wanted = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || ''];
    for (var i = 0; i < wanted.length; i++) {
      var primary = String(wanted[i]).toLowerCase().split('-')[0];
      if (primary === 'en') return 'en';
      if (Object.prototype.hasOwnProperty.call(catalogues, primary)) return primary;
    }
    return 'en';
  }

  var language = chosenLanguage();
  var messages = language === 'en' ? {} : catalogues[language];

  function text(english) {
    return Object.prototype.hasOwnProperty.call(messages, english) ? messages[english] : english;
  }

  function fill(english, parts) {
    return text(english).replace(/\{([0-9]+)\}/g, (whole, n) => n >= 1 && n <= parts.length ? String(parts[n - 1]) : whole);
  }

  function translated(original) {
    var whole = original.replace(/\s+/g, ' ').trim();
    if (!whole) return original;
    var shown = text(whole);
    if (shown === whole) return original;
    return original.match(/^\s*/)[0] + shown + original.match(/\s*$/)[0];
  }

  function translate(root) {
    var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (var node = walker.nextNode(); node; node = walker.nextNode()) node.data = translated(node.data);
    var labelled = root.querySelectorAll('[aria-label]');
    for (var i = 0; i < labelled.length; i++)
      labelled[i].setAttribute('aria-label', translated(labelled[i].getAttribute('aria-label')));
  }

  document.documentElement.lang = language;
  translate(document.body);
  window.tumbrillText = text;
  window.tumbrillFill = fill;
})();
