// SPDX-License-Identifier: MIT
// The speaker voice on the browser's audio thread: plays the samples the
// page sends, asking for more while it still has some to play, and plays
// silence when none came in time (the game never waits for its sound).
'use strict';
// The page is asked for this many samples at a time, and asked again when
// fewer than twice as many are still waiting.
const CHUNK = 1024;

class VoiceProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];
    this.at = 0;  // into the first chunk
    this.waiting = 0;  // samples waiting to be played
    this.asked = false;
    this.port.onmessage = (event) => {
      this.chunks.push(event.data);
      this.waiting += event.data.length;
      this.asked = false;
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let filled = 0;
    while (filled < out.length && this.chunks.length) {
      const chunk = this.chunks[0];
      const count = Math.min(out.length - filled, chunk.length - this.at);
      out.set(chunk.subarray(this.at, this.at + count), filled);
      filled += count;
      this.at += count;
      this.waiting -= count;
      if (this.at === chunk.length) {
        this.chunks.shift();
        this.at = 0;
      }
    }
    out.fill(0, filled);
    if (!this.asked && this.waiting < 2 * CHUNK) {
      this.asked = true;
      this.port.postMessage(CHUNK);
    }
    return true;
  }
}

registerProcessor('tumbrill-voice', VoiceProcessor);
