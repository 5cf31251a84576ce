// SPDX-License-Identifier: MIT
// "Submit to the leaderboard", when the page is served by tumbrill-server
// (under /play/, beside its API): found once, by asking the server for the
// best game. At each game over played here, the button beside "Copy link"
// sends that game's recording under a name the player gives (the last one
// given is offered again); the server replays it and answers with its rank,
// or with its reason for refusing it. What "verified" means is said beside
// the answer: the server replayed the game and the game could have been
// played so, which does not prove that a person played it at speed.
(function () {
  'use strict';
  const API = '../api/';
  const NAME_KEY = 'tumbrill-leaderboard-name';
  const button = document.getElementById('submit-game'), answer = document.getElementById('leaderboard-answer');
  let served = false;  // the page's server is a leaderboard
  let recording = null;  // the text of the last game played here, until it is sent

  // tumbrill-server serves the page under /play/; a page anywhere else asks
  // nothing (and leaves no failed request in the console).
  if (/\/play\/(index\.html)?$/.test(location.pathname)) {
    fetch(API + 'leaderboard?limit=1').then((reply) => reply.ok ? reply.json() : null).then((table) => {
      served = !!table && Array.isArray(table.games);
      if (served && recording) button.hidden = false;
    }, () => {});
  }

  function tell(sentence, explained) {
    answer.textContent = sentence + (explained ? ' ' + tumbrillText(
      'Verified: the server replayed the game, and the game could have been played so; ' +
      'it does not prove that a person played it at speed.') : '');
  }
  function lastName() {
    try {
      return localStorage.getItem(NAME_KEY) || '';
    } catch (error) {
      return '';
    }
  }

  async function submit(text) {
    const name = window.prompt(tumbrillText('Your name on the leaderboard (1 to 10 characters):'), lastName());
    if (name === null) return;
    try {
      localStorage.setItem(NAME_KEY, name);
    } catch (error) {}
    button.hidden = true;
    tell(tumbrillText('Sending the game\u2026'));
    let reply, body;
    try {
      reply = await fetch(API + 'games', {
        method: 'POST', headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ name, recording: text }),
      });
      body = await reply.json();
    } catch (error) {
      button.hidden = false;
      tell(tumbrillText('The leaderboard could not be reached; the game is still here to send.'));
      return;
    }
    if ((reply.status === 200 || reply.status === 201) && Array.isArray(body.games)) {
      recording = null;
      tell(tumbrillFill('Kept on the leaderboard, rank: {1}.', [body.games.map((game) => game.rank).join(', ')]),
           true);
    } else {
      button.hidden = false;
      tell(tumbrillFill('The leaderboard refused the game: {1}', [String(body.error || reply.status)]));
    }
  }

  button.addEventListener('click', (event) => {
    event.currentTarget.blur();  // keys go back to the game
    if (recording) submit(recording);
  });
  // page.js: a game played here has ended, with this recording.
  window.tumbrillLeaderboard = {
    played(text) {
      recording = text;
      answer.textContent = '';
      button.hidden = !served;
    },
  };
})();
