// SPDX-License-Identifier: MIT
// The page by the keyboard alone. Every key goes to the game, wherever the
// focus is, but for these: Tab and Shift+Tab always walk the page's buttons
// (the game has no use for Tab), and Enter and Space press the button that
// the keyboard has brought the focus to (a button clicked with the mouse
// keeps no focus ring and leaves them to the game). The settings panel and
// the name field take their keys themselves.
(function () {
  'use strict';
  const OWN = '#settings, #name-field';
  function pageKeeps(event) {
    if (event.key === 'Tab' && !event.ctrlKey && !event.altKey && !event.metaKey) return true;
    if (event.key !== 'Enter' && event.key !== ' ') return false;
    const focused = document.activeElement;
    return !!focused && focused !== document.body && focused.matches(':focus-visible') &&
           focused.matches('button, input, summary, a[href]');
  }
  for (const type of ['keydown', 'keyup']) {
    window.addEventListener(type, (event) => {
      if (!event.isTrusted || (event.target instanceof Element && event.target.closest(OWN))) return;
      if (pageKeeps(event)) event.stopImmediatePropagation();
    }, true);
  }
})();
