// SPDX-License-Identifier: MIT
// What a screen reader hears of the game: the screen it shows (the title,
// a game, paused, the quit prompt, game over, the table of high scores),
// and in a game the level, the lines and the score as they change. The
// live region under the picture (#announcer) holds the last news alone, so
// nothing is said twice and nothing at each tick.
var tumbrillAnnouncer = (function () {
  'use strict';
  const region = document.getElementById('announcer');
  const SCREENS = {
    'menu': 'Title screen: the menu. Up and Down choose, Left and Right change the start level, Enter selects.',
    'play': 'Game.',
    'demo': 'The demo plays; any key stops it.',
    'watch': 'A recorded game plays: Space pauses, Page Down is the next game, Escape stops.',
    'name entry': 'Game over: a high score. Type your name and press Enter.',
    'yes no': 'Game over. Play again? Y or N.',
    'any key': 'The table of high scores; any key goes on.',
  };
  const PROMPTS = { '*PAUSED*': 'Paused; P goes on.', 'Quit? Y/N': 'Quit? Y or N.' };
  let said = { screen: '', prompt: '', level: '', lines: '', score: '' };

  // `controls` is what the game's keys mean now (a replay's class on the
  // page tells a watched game from the demo), `facts` the question over
  // the well, the level, the lines and the score, a line each.
  function update(controls, facts) {
    const [prompt = '', level = '', lines = '', score = ''] = facts.split('\n');
    const watching = controls === 'demo' && document.documentElement.classList.contains('replaying');
    const screen = watching ? 'watch' : controls;
    const now = { screen, prompt: controls === 'play' ? prompt : '', level, lines, score };
    const news = [];
    if (now.screen !== said.screen) news.push(tumbrillText(SCREENS[now.screen] || ''));
    // A question over the well, and the game again once it is answered.
    if (now.prompt !== said.prompt) {
      news.push(tumbrillText(now.prompt ? PROMPTS[now.prompt] || now.prompt : now.screen === said.screen ? 'Game.' : ''));
    }
    if (now.screen === 'play') {
      const fresh = now.screen !== said.screen;
      if (fresh || now.level !== said.level) news.push(tumbrillFill('Level {1}.', [now.level]));
      if (fresh || now.lines !== said.lines) news.push(tumbrillFill('Lines {1}.', [now.lines]));
      if (fresh || now.score !== said.score) news.push(tumbrillFill('Score {1}.', [now.score]));
    }
    said = now;
    const text = news.filter(Boolean).join(' ');
    if (text) region.textContent = text;
  }
  return Object.freeze({ update });
})();
