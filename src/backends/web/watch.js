// SPDX-License-Identifier: MIT
// Watching a recorded game in the page. A link to the page whose fragment
// is #watch= and the recording, compressed with raw deflate and written in
// base64url (what tumbrill --share-link prints), plays that recording at
// once, as --demo FILE --demo-exit does on the desktop; a browser never
// sends the fragment to the server. Before the game starts, the page says
// whether the recording is one the game could have played: the game's own
// check (--verify) runs on it. "Watch a game" plays a recording file the
// same way, through its link, and so does a file dropped on the page. Each
// game played in the page is recorded as --record records it; at its game
// over, "Copy link" and "Save recording" offer that game, until another
// ends (before that, the game watched). page.js calls tumbrillWatch as the
// game's module starts and at each game over.
var tumbrillWatch = (function () {
  'use strict';
  const PREFIX = '#watch=';
  const FILE = '/watched.tumbrill-rec';  // WATCHED in web_main.cpp
  const MAX_BYTES = 64 * 1024 * 1024;  // the most the game reads of a file (MAX_INPUT_BYTES)
  const MAX_LINK = 2 * 1024 * 1024;    // the longest address Chromium opens
  const byId = (id) => document.getElementById(id);
  const verdictLine = byId('watch-verdict'), copyButton = byId('copy-link'), saveButton = byId('save-recording');
  let watching = null;  // the recording's bytes, once decoded
  let offered = null;   // the recording that "Copy link" and "Save recording" offer, and its link

  // The verdict at a glance: a mark, a colour (page.css) and a plain
  // sentence; the game's own reason, when there is one, a click away.
  const MARKS = { consistent: '\u2714', inconsistent: '\u2716', unreadable: '\u26A0' };
  function say(verdict, sentence, reason) {
    verdictLine.dataset.verdict = verdict;
    verdictLine.replaceChildren();
    const mark = document.createElement('span');
    mark.className = 'mark';
    mark.setAttribute('aria-hidden', 'true');
    mark.textContent = MARKS[verdict] + ' ';
    verdictLine.append(mark, sentence);
    if (!reason) return;
    const details = document.createElement('details'), summary = document.createElement('summary');
    summary.textContent = tumbrillText('Why?');
    details.append(summary, ' ' + reason);
    details.addEventListener('toggle', () => summary.blur());  // keys go back to the game
    verdictLine.append(' ', details);
  }
  // The address names only what plays: a recording that cannot be
  // watched, or one the player has left for a game, leaves it.
  function leaveAddress() {
    if (location.hash.startsWith(PREFIX)) history.replaceState(null, '', location.href.split('#')[0]);
  }
  function cannotWatch(reason) {
    say('unreadable', tumbrillText('This game cannot be watched.'), reason);
    leaveAddress();
  }

  function bytesOfBase64url(code) {
    const binary = atob(code.replace(/-/g, '+').replace(/_/g, '/'));
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
  }
  function base64urlOf(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 8192) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  async function through(bytes, stream) {
    return new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(stream)).arrayBuffer());
  }
  // A link's #watch= part for a recording, as tumbrill --share-link writes it.
  async function fragmentOf(bytes) {
    return PREFIX + base64urlOf(await through(bytes, new CompressionStream('deflate-raw')));
  }

  // "Copy link" (when there is a link) and "Save recording" offer these.
  function offer(bytes, link) {
    offered = { bytes, link };
    copyButton.textContent = tumbrillText('Copy link');
    copyButton.hidden = !link;
    saveButton.hidden = false;
  }

  // The recording of the page's link; null when the link has none.
  async function linkedRecording() {
    if (!location.hash.startsWith(PREFIX)) return null;
    if (typeof DecompressionStream !== 'function') throw new Error(tumbrillText('this browser cannot decompress the link'));
    let packed;
    try {
      packed = bytesOfBase64url(location.hash.slice(PREFIX.length));
    } catch (error) {
      throw new Error(tumbrillText('the link is damaged: it is not base64url'));
    }
    return inflateAtMost(packed, MAX_BYTES);
  }

  // The link's recording, decompressed a piece at a time and counted as it
  // comes: the decompression stops as soon as it passes the limit, so that a
  // link costs at most the limit, however far it would expand (a kilobyte of
  // a link may hold a megabyte of zeros). The compressed bytes go in in small
  // pieces for the same reason.
  async function inflateAtMost(packed, limit) {
    const stream = new DecompressionStream('deflate-raw');
    const writer = stream.writable.getWriter(), reader = stream.readable.getReader();
    const feeding = (async () => {
      for (let at = 0; at < packed.length; at += 1024) await writer.write(packed.subarray(at, at + 1024));
      await writer.close();
    })();
    feeding.catch(() => {});  // its failure is the reader's
    const pieces = [];
    let size = 0;
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        size += value.length;
        if (size > limit) {
          pieces.length = 0;
          reader.cancel().catch(() => {});
          throw new RangeError(tumbrillFill(
            'the recording in the link is too large (more than {1} bytes, the most the game reads of a file)', [limit]));
        }
        pieces.push(value);
      }
    } catch (error) {
      if (error instanceof RangeError) throw error;
      throw new Error(tumbrillText('the link is damaged: it does not decompress'));
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const piece of pieces) {
      bytes.set(piece, at);
      at += piece.length;
    }
    return bytes;
  }

  // Before the game's program starts (the module's preRun): the linked
  // recording becomes the file that the program plays.
  function beforeStart(fs, addDependency, removeDependency) {
    if (!location.hash.startsWith(PREFIX)) return;
    addDependency('watched recording');
    linkedRecording().then((bytes) => {
      watching = bytes;
      fs.writeFile(FILE, bytes, { canOwn: true });  // the file and the offer share the bytes
    }, (error) => {
      cannotWatch(error.message + '.');
    }).finally(() => removeDependency('watched recording'));
  }

  // The game's reason why a recording is not one it could have played:
  // where (the game, the tick or its header) and what, in the page's language.
  function reasonOf(number, tick, pattern, parts) {
    const what = tumbrillFill(pattern, parts);
    return tick === '0' ? tumbrillFill('game {1}, its header: {2}.', [number, what])
                        : tumbrillFill('game {1}, tick {2}: {3}.', [number, tick, what]);
  }

  // Once the game's code runs, before the program starts: the verdict.
  function judge(verifyWatched) {
    if (!watching) return;
    const [verdict, ...said] = verifyWatched().split('\n');
    if (verdict === 'consistent') {
      say(verdict, tumbrillText('A real game: the game could have played every move of this recording.'));
    } else if (verdict === 'inconsistent') {
      const [number, tick, pattern, ...parts] = said;
      say(verdict, tumbrillText('Changed or damaged: this recording has moves the game could not have played. It plays all the same.'),
          reasonOf(number, tick, pattern, parts));
    } else {
      watching = null;
      // A damaged line: its number, and the reader's message and its parts;
      // else no line, and the file's message.
      const [line, pattern, ...parts] = said;
      const whole = pattern.split(FILE + ': ').join('');
      cannotWatch(line ? tumbrillFill('line {1}: {2}', [line, tumbrillFill(pattern, parts)]) : tumbrillText(whole));
      return;
    }
    offer(watching, location.href);
  }

  // Whether the game that has just ended was the watched recording's.
  function watchedToTheEnd() {
    return watching !== null;
  }
  // The player has chosen to play after watching.
  function forget() {
    watching = null;
    verdictLine.replaceChildren();
    delete verdictLine.dataset.verdict;
    leaveAddress();
  }

  // A game played in the page has ended at game over: `text` is its
  // recording. Its link is this page's address with the recording in it; a
  // browser that cannot compress offers the file alone.
  function played(text) {
    const bytes = new TextEncoder().encode(text);
    if (typeof CompressionStream !== 'function') offer(bytes, null);
    else fragmentOf(bytes).then((fragment) => offer(bytes, location.href.split('#')[0] + fragment));
  }

  function button(id, action) {
    byId(id).addEventListener('click', (event) => {
      event.currentTarget.blur();  // keys go back to the game
      action();
    });
  }
  button('copy-link', () => {
    navigator.clipboard.writeText(offered.link).then(() => {
      copyButton.textContent = tumbrillText('Link copied');
    }, () => {
      copyButton.textContent = tumbrillText('This browser did not let the page copy the link');
    });
  });
  button('save-recording', () => {
    const stamp = new Date().toISOString().slice(0, 19).replace(/[T:]/g, '-');
    tumbrillPage.save(offered.bytes, 'tumbrill-' + stamp + '.tumbrill-rec');
  });
  // A recording file plays through its link, as if the page had been opened
  // with it; the page then says what the game makes of it. A file larger
  // than the game reads (a film dropped by mistake), or one that cannot be
  // read (a folder), is refused here.
  async function watchFile(file) {
    if (typeof CompressionStream !== 'function') {
      cannotWatch(tumbrillFill('This browser cannot compress {1} into a link.', [file.name]));
      return;
    }
    if (file.size > MAX_BYTES) {
      cannotWatch(tumbrillFill('{1} is too large for a recording ({2} bytes; at most {3}).', [file.name, file.size, MAX_BYTES]));
      return;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      cannotWatch(tumbrillFill('{1} cannot be read ({2}).', [file.name, error.message]));
      return;
    }
    // A browser opens no address longer than it takes (Chromium's limit; a
    // real recording of some 16 MB): such a link would lose the page.
    const fragment = await fragmentOf(bytes), length = location.href.split('#')[0].length + fragment.length;
    if (length > MAX_LINK) {
      cannotWatch(tumbrillFill('{1} makes a link too long for a browser ({2} characters; at most {3}).',
                               [file.name, length, MAX_LINK]));
      return;
    }
    location.hash = fragment;
    location.reload();
  }
  byId('watch-file').addEventListener('change', (event) => {
    const input = event.currentTarget;
    const file = input.files[0];
    input.value = '';
    input.blur();
    if (file) watchFile(file);
  });
  // A file dropped on the page is watched the same way. While one is dragged
  // over the page, the page says that it takes it.
  const dropTarget = byId('drop-target');
  let dragDepth = 0;  // the elements the drag is inside
  const carriesFiles = (event) => event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files');
  window.addEventListener('dragenter', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    ++dragDepth;
    dropTarget.hidden = false;
  });
  window.addEventListener('dragover', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  window.addEventListener('dragleave', (event) => {
    if (!carriesFiles(event) || --dragDepth > 0) return;
    dragDepth = 0;
    dropTarget.hidden = true;
  });
  window.addEventListener('drop', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();  // the browser would open the file instead of the page
    dragDepth = 0;
    dropTarget.hidden = true;
    const file = event.dataTransfer.files[0];
    if (file) watchFile(file);
  });
  // A new link pasted into the address bar: the page starts again with it.
  window.addEventListener('hashchange', () => {
    if (location.hash.startsWith(PREFIX)) location.reload();
  });

  return { beforeStart, judge, played, watchedToTheEnd, forget };
})();
