// SPDX-License-Identifier: MIT
// The page around the game: the canvas and its sharp scaling, the turn the
// game hands the browser while it waits, the sound node, the score file in
// the browser's storage, the buttons and the messages. The game's back end
// calls tumbrillPage (web_page.cpp, score_store.cpp); window.tumbrill is a
// read-only look for tests.
var tumbrillPage = (function () {
  'use strict';
  const WIDTH = 320, HEIGHT = 200;
  const byId = (id) => document.getElementById(id);
  const stage = byId('stage'), canvas = byId('screen'), context = canvas.getContext('2d');
  const game = byId('game');  // what fullscreen shows: the picture, the pad and a replay's bar
  const panel = byId('panel'), ended = byId('ended'), noteLine = byId('note');

  // The picture: the game's 320 x 200 pixels in the one canvas on the page,
  // of that size, drawn once for each new picture. CSS sizes the canvas to
  // the 4:3 rectangle that fits the stage, letterboxed, and the browser
  // enlarges it sharply (image-rendering: pixelated, page.css).
  context.imageSmoothingEnabled = false;
  const picture = new ImageData(WIDTH, HEIGHT);  // the last picture shown, also in text mode
  let showing = false;  // false: text mode, a black screen
  const pictures = [];  // when each of the first pictures was shown, and a checksum of it

  function draw() {
    if (showing) context.putImageData(picture, 0, 0);
    else context.clearRect(0, 0, WIDTH, HEIGHT);
  }
  function fit() {
    let width = stage.clientWidth, height = width * 3 / 4;
    if (height > stage.clientHeight) {
      height = stage.clientHeight;
      width = height * 4 / 3;
    }
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    const layer = byId('crt');  // the CRT look's layer, over the canvas exactly
    layer.style.left = (stage.clientWidth - width) / 2 + 'px';
    layer.style.top = canvas.offsetTop + 'px';
    layer.style.width = width + 'px';
    layer.style.height = height + 'px';
  }
  new ResizeObserver(fit).observe(stage);
  fit();

  // The game's turn ends at a timeout or at the next event, whichever is first.
  let waker = null;
  function wake() {
    if (waker) waker();
  }
  const channel = new MessageChannel();
  const yielded = [];
  channel.port1.onmessage = () => yielded.shift()();

  // Sound: an audio worklet (voice_worklet.js) asks for the voice's
  // samples a chunk at a time; browsers start sound only after the player
  // has pressed a key or touched the page. After a second of silence the
  // sound rests (its context suspended: the audio thread asks for nothing)
  // until the game's next note wakes it.
  const QUIET_BEFORE_REST = 1000;
  let audio = null, muted = false, samplesSent = 0, samplesHeard = 0, quietSince = null, resting = false;
  async function startAudio() {
    if (audio) return;
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass || !window.AudioWorkletNode) {
      audio = 'none';
      note(tumbrillText('This browser has no Web Audio: the game plays without sound.'));
      return;
    }
    try {
      audio = new AudioContextClass({ sampleRate: 48000 });
      await audio.audioWorklet.addModule('voice_worklet.js');
      const node = new AudioWorkletNode(audio, 'tumbrill-voice', { numberOfInputs: 0, outputChannelCount: [1] });
      node.port.onmessage = (event) => {
        const count = event.data;
        const out = new Float32Array(count);
        const at = running ? Module['_tumbrill_fill_audio'](count) : 0;
        let heard = 0;
        if (at) {
          const samples = HEAP16.subarray(at >> 1, (at >> 1) + count);
          const gain = muted ? 0 : tumbrillSettings.gain() / 32768;
          for (let i = 0; i < count; ++i) {
            if (samples[i]) ++heard;
            out[i] = samples[i] * gain;
          }
        }
        node.port.postMessage(out, [out.buffer]);
        samplesSent += count;
        samplesHeard += heard;
        restWhenQuiet(heard > 0);
        wake();
      };
      node.connect(audio.destination);
    } catch (error) {
      audio = 'none';
      note(tumbrillFill('No sound: {1}', [error.message]));
    }
  }
  function restWhenQuiet(heard) {
    const now = performance.now();
    if (heard || quietSince === null) quietSince = now;
    if (heard || resting || now - quietSince < QUIET_BEFORE_REST) return;
    resting = true;
    audio.suspend();
  }
  // The events that let a page start its sound.
  for (const type of ['keydown', 'mousedown', 'pointerup', 'touchend']) {
    window.addEventListener(type, (event) => {
      if (event.isTrusted) startAudio();
    }, true);
  }
  // Key events end the game's rest from the game's own handler, once it
  // has taken the key in (web_platform.cpp).
  for (const type of ['mousedown', 'touchstart']) window.addEventListener(type, wake, true);

  let controls = 'menu';
  // The screen reader hears of the screen and the numbers as they change
  // (announcer.js), at each new picture and each change of the controls.
  function announce() {
    if (running) tumbrillAnnouncer.update(controls, UTF8ToString(Module['_tumbrill_announcement']()));
  }
  const notes = new Set();
  function note(text) {
    if (text) notes.add(text);
    noteLine.textContent = Array.from(notes).join(' ');
  }
  // The game's exports can be called once the WebAssembly runs.
  let running = false;
  Module['onRuntimeInitialized'] = () => {
    running = true;
    tumbrillWatch.judge(() => UTF8ToString(Module['_tumbrill_verify_watched']()));
  };
  // The game's code as index.html began to compile it; where that failed
  // (a server that does not call it WebAssembly), fetched again whole.
  if (window.tumbrillCode) {
    Module['instantiateWasm'] = (imports, receive) => {
      window.tumbrillCode
        .catch(() => fetch('tumbrill.wasm', { credentials: 'same-origin' })
          .then((response) => response.arrayBuffer())
          .then((bytes) => WebAssembly.compile(bytes)))
        .then((code) => WebAssembly.instantiate(code, imports).then((instance) => receive(instance, code)))
        .catch((error) => note(tumbrillFill('The game cannot start: {1}', [error.message])));
      return {};
    };
  }
  // A second after the game shows its first picture the page is made to
  // work offline (service_worker.js), which fetches all its files again:
  // not before, so that neither the first picture nor the title screen the
  // game draws over the next steps of its clock waits for it. Where the browser allows
  // no service worker (a page not served over https or from this machine)
  // it simply needs the network each time.
  const WORKER_AFTER_FIRST_PICTURE = 1000;
  let workerRegistered = false;
  function registerWorker() {
    if ('serviceWorker' in navigator) navigator.serviceWorker.register('service_worker.js').catch(() => {});
  }
  // A recording to watch (watch.js) is a file before the program starts.
  Module['preRun'] = [() => tumbrillWatch.beforeStart(FS, addRunDependency, removeRunDependency)];
  const errors = [];
  Module['printErr'] = (line) => {
    errors.push(line);
    console.warn(line);
  };

  // The score file in IndexedDB; each write-back waits for the one before.
  const SCORE_FOLDER = '/scores', SCORE_FILE = SCORE_FOLDER + '/hiscore.hi';
  let scoresKept = 0;
  let keeping = Promise.resolve();
  let releaseScores = null;  // lets go of the lock of a save
  // One look at the browser's storage: the folder read from it (populate)
  // or written to it; the error, or null. A write that goes over the
  // storage's quota aborts IndexedDB's transaction, which emscripten's IDBFS
  // does not hear of: its answer would never come, and the game would wait
  // for it for ever. The abort reaches the page through the database.
  let scoresMount = null;
  function sync(populate) {
    return new Promise((resolve) => {
      const db = IDBFS.dbs[SCORE_FOLDER];
      let answered = false;
      const answer = (error) => {
        if (answered) return;
        answered = true;
        if (db) db.removeEventListener('abort', aborted);
        resolve(error || null);
      };
      const aborted = (event) => answer(event.target.error || new Error('the storage refused the write'));
      if (db) db.addEventListener('abort', aborted);
      try {
        IDBFS.syncfs(scoresMount, populate, answer);
      } catch (error) {  // a storage that throws
        answer(error);
      }
    });
  }
  function notKept() {
    note(tumbrillText('The scores could not be kept in this browser: its storage is full or not allowed. ' +
                      '"Download scores" saves them as a file.'));
  }
  function readScores() {
    try {
      return FS.readFile(SCORE_FILE);
    } catch (error) {
      return null;
    }
  }

  function button(id, action) {
    byId(id).addEventListener('click', (event) => {
      event.currentTarget.blur();  // keys go back to the game
      action();
    });
  }
  button('fullscreen', () => page.toggleFullscreen());
  button('mute', () => {
    muted = !muted;
    byId('mute').setAttribute('aria-pressed', String(muted));
  });
  // Hands the bytes to the browser as a download of a file by that name.
  function save(bytes, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }
  button('download', () => {
    const bytes = readScores();
    if (!bytes) {
      note(tumbrillText('No score file is stored yet.'));
      return;
    }
    save(bytes, 'hiscore.hi');
  });
  byId('load').addEventListener('change', async (event) => {
    const input = event.currentTarget;
    const file = input.files[0];
    input.value = '';
    input.blur();
    if (!file || !running) return;
    const loading = SCORE_FILE + '.loading';  // ScoreStore::LOADED
    FS.writeFile(loading, new Uint8Array(await file.arrayBuffer()));
    const problem = UTF8ToString(Module['_tumbrill_check_loaded_file']());
    if (problem) {
      FS.unlink(loading);
      byId('load-message').textContent = tumbrillText(problem).split(loading).join(file.name);
      return;
    }
    byId('load-message').textContent = '';
    if (!window.confirm(tumbrillFill('Replace the stored scores with {1}? The game starts again.', [file.name]))) {
      FS.unlink(loading);
      return;
    }
    FS.rename(loading, SCORE_FILE);
    await page.keepScores();
    location.reload();
  });

  let gameOverState = null;  // the state JSON of the last game played here, at its game over
  const page = {
    showPicture(at) {
      picture.data.set(HEAPU8.subarray(at, at + WIDTH * HEIGHT * 4));
      showing = true;
      if (!workerRegistered) {
        workerRegistered = true;
        setTimeout(registerWorker, WORKER_AFTER_FIRST_PICTURE);
      }
      if (pictures.length < 1000) {
        let sum = 0;
        for (let i = at >> 2, end = i + WIDTH * HEIGHT; i < end; ++i) sum = (Math.imul(sum, 31) + HEAPU32[i]) >>> 0;
        pictures.push({ at: performance.now(), sum });
      }
      draw();
      announce();
    },
    // The game queued a note: a resting sound wakes for it. Whether it
    // rested, so that the voice waits for it to ask again.
    wakeSound() {
      if (!resting) return false;
      resting = false;
      quietSince = null;
      audio.resume();
      return true;
    },
    showTextMode() {
      showing = false;
      draw();
    },
    rest(millis) {
      return new Promise((resolve) => {
        const timer = setTimeout(() => {
          waker = null;
          resolve();
        }, millis);
        waker = () => {
          waker = null;
          clearTimeout(timer);
          resolve();
        };
      });
    },
    yieldTurn() {
      return new Promise((resolve) => {
        yielded.push(resolve);
        channel.port2.postMessage(0);
      });
    },
    toggleFullscreen() {
      if (document.fullscreenElement) document.exitFullscreen();
      else if (game.requestFullscreen) game.requestFullscreen().catch(() => note(tumbrillText('This browser does not allow fullscreen here.')));
    },
    note,
    wake,
    // How a replay of recorded games stands ("" while none plays), for its
    // buttons (replay_buttons.js).
    showReplay(status) {
      window.dispatchEvent(new CustomEvent('tumbrillreplay', { detail: status }));
    },
    save,
    // A game played here has ended: its end state and its recording, taken
    // now, before the game-over screen covers the well.
    gameOver() {
      gameOverState = UTF8ToString(Module['_tumbrill_state_json']());
      const played = UTF8ToString(Module['_tumbrill_take_played_game']());
      tumbrillWatch.played(played);
      tumbrillLeaderboard.played(played);
    },
    // The page's own controls (touch_pad.js) follow what the game's keys mean.
    useControls(name) {
      controls = name;
      announce();
      window.dispatchEvent(new CustomEvent('tumbrillcontrols', { detail: name }));
    },
    mountScores(folder) {
      FS.mkdir(folder);
      // The game flushes the score file as it writes it, which emscripten
      // turns into a write of the folder to the storage. A failed one leaves
      // the file written in the page's memory, as a save where nothing is
      // kept does: the page says so, and the game goes on.
      const flushed = Object.assign({}, IDBFS, {
        syncfs(mount, populate, callback) {
          sync(populate).then((error) => {
            if (error) notKept();
            callback(null);
          });
        },
      });
      try {
        scoresMount = FS.mount(flushed, {}, folder).mount;
      } catch (error) {
        return Promise.resolve(false);
      }
      return sync(true).then((error) => !error);
    },
    // A failed write never stops the game: the page says so, and the table
    // can still be saved as a file.
    keepScores() {
      keeping = keeping.then(() => sync(false)).then((error) => {
        if (error) notKept();
        else ++scoresKept;
      });
      return keeping;
    },
    // A save of the score file holds the lock that all tabs of the page
    // share from its read of the storage to its write-back, so that two tabs
    // that save at once each merge with the other's entries.
    async beginScoreSave() {
      if (navigator.locks) {
        await new Promise((held) => navigator.locks.request('tumbrill scores', () => new Promise((letGo) => {
          releaseScores = letGo;
          held();
        })));
      }
      await keeping;
      if (await sync(true)) note(tumbrillText('The scores that other tabs of this page stored cannot be read here; this tab saves its own.'));
    },
    endScoreSave() {
      const letGo = releaseScores;
      releaseScores = null;
      page.keepScores().then(() => letGo && letGo());
    },
    askForEmptyTable(message) {
      byId('panel-message').textContent = message;
      panel.hidden = false;
      return new Promise((resolve) => {
        byId('empty-table').onclick = () => {
          panel.hidden = true;
          resolve();
        };
      });
    },
    async waitForRestart(message) {
      // The text mode of the shutdown stays for a moment before the plain page.
      await new Promise((resolve) => setTimeout(resolve, 500));
      const said = errors.splice(0).join('\n');
      byId('ended-message').textContent = [message, said].filter((s) => s).join('\n');
      // After a watched recording: watch it again (the page loads its link
      // again), or play (the address then names no recording).
      const watched = tumbrillWatch.watchedToTheEnd();
      byId('ended-title').textContent = tumbrillText(watched ? 'The recorded game has ended.' : 'Tumbrill has ended.');
      byId('again').textContent = tumbrillText(watched ? 'Play' : 'Play again');
      byId('watch-again').hidden = !watched;
      stage.hidden = true;
      ended.hidden = false;
      return new Promise((resolve) => {
        byId('watch-again').onclick = () => location.reload();
        byId('again').onclick = (event) => {
          event.currentTarget.blur();
          if (watched) tumbrillWatch.forget();
          ended.hidden = true;
          stage.hidden = false;
          draw();
          resolve();
        };
      });
    },
  };

  window.tumbrill = Object.freeze({
    // GameState, board and score table as the headless back end writes them.
    state() {
      if (!running) return null;
      const json = UTF8ToString(Module['_tumbrill_state_json']());
      return json ? JSON.parse(json) : null;
    },
    // The picture as shown: 320 x 200 RGBA bytes, in base64.
    pixels() {
      const data = picture.data;
      let text = '';
      for (let i = 0; i < data.length; i += 8192) text += String.fromCharCode.apply(null, data.subarray(i, i + 8192));
      return btoa(text);
    },
    // The first pictures shown: milliseconds since the page's navigation
    // began, and the checksum of the RGBA words (sum = sum * 31 + word).
    pictures() {
      return pictures.slice();
    },
    scoresKept() {
      return scoresKept;
    },
    // How many of the voice's samples the sound has taken so far, and how
    // many of them were not silence.
    samplesSent() {
      return samplesSent;
    },
    samplesHeard() {
      return samplesHeard;
    },
    // The sound rests after a second of silence, until the next note.
    soundResting() {
      return resting;
    },
    // The state the last game played in the page ended with, taken at its
    // game over before the game-over screen covered the well; null before.
    gameOverState() {
      return gameOverState && JSON.parse(gameOverState);
    },
    // What the game's keys mean now: "menu", "play", "demo", "name entry",
    // "yes no" or "any key".
    controls() {
      return controls;
    },
    // How the replay of watched games stands: {status, ticks: ticks played
    // in all its games, gameMicros: the game's time of day}; null while none plays.
    replay() {
      const json = running ? UTF8ToString(Module['_tumbrill_replay_json']()) : '';
      return json ? JSON.parse(json) : null;
    },
  });
  return page;
})();
