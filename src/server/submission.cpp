// SPDX-License-Identifier: MIT
#include "server/submission.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <array>
#include <memory>

#include "files/input_file.h"
#include "frontend/recording_file.h"
#include "frontend/verify.h"
#include "platform/utf8_to_cp437.h"

namespace tumbrill::server {
namespace {

// Counted in bytes of code page 437, one to a character, not in bytes of UTF-8. The messages in
// playerName() and its declaration's comment spell the number out as well.
constexpr size_t NAME_CHARACTERS = 10;

// base64url without padding (padding and the plain alphabet's + and / are
// taken too, as a link copied through a careless tool may have them).
std::string fromBase64Url(std::string_view text) {
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    std::string bytes;
    bytes.reserve(text.size() * 3 / 4);
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int value;
        if (c >= 'A' && c <= 'Z') value = c - 'A';
        else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
        else if (c >= '0' && c <= '9') value = c - '0' + 52;
        else if (c == '-' || c == '+') value = 62;
        else if (c == '_' || c == '/') value = 63;
        else throw BadSubmission("the link is damaged: it holds characters a link of the game never has");
        // Old bits run off the top of the word harmlessly: at most 12 are waiting at a time. For
        // "TQ", 19 and 16 join to 1232 with count 12; shifted right by 4 that gives 77, the byte
        // "M", and the 4 bits left over are dropped.
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<char>((bits >> count) & 0xff));
        }
    }
    return bytes;
}

// Raw deflate undone, a chunk at a time, stopping as soon as the output
// passes the game's recording limit: what a link expands to costs no more
// than that, however small the link.
std::string inflateBounded(const std::string& packed) {
    z_stream stream{};
    // The minus sign tells zlib to expect neither header nor checksum around the data; 15 stands
    // for the largest window, 32 KiB.
    if (inflateInit2(&stream, -15) != Z_OK) throw BadSubmission("the link could not be read");
    // Made after a successful init, so inflateEnd runs on the return and on every throw below.
    std::unique_ptr<z_stream, int (*)(z_stream*)> closer(&stream, inflateEnd);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    std::string out;
    std::array<char, 65536> chunk;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = chunk.size();
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            throw BadSubmission("the link is damaged: its recording does not unpack");
        const size_t produced = chunk.size() - stream.avail_out;
        // Tested before the append, so out never grows past the limit; a recording of exactly the
        // limit is taken.
        if (out.size() + produced > MAX_INPUT_BYTES)
            throw BadSubmission("the link's recording is larger than the game's limit of 64 MiB");
        out.append(chunk.data(), produced);
        // The end is looked at after the append, or the last chunk would be lost.
        if (status == Z_STREAM_END) return out;
        if (stream.avail_in == 0 && produced == 0)
            throw BadSubmission("the link is damaged: its recording is cut short");
    }
}

size_t codePoints(std::string_view utf8) {
    size_t count = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted: "é" is two bytes in
    // UTF-8 and counts as one.
    for (unsigned char c : utf8) count += (c & 0xc0) != 0x80;
    return count;
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char HEX[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half of the byte goes first: 0xAF becomes "af", and the 32 bytes of a SHA-256
        // make 64 digits.
        hex.push_back(HEX[digest[i] >> 4]);
        hex.push_back(HEX[digest[i] & 15]);
    }
    return hex;
}

std::string recordingFromLink(std::string_view link) {
    const size_t mark = link.find("#watch=");
    // 7 is the length of "#watch="; without the mark the whole text is taken as the packed
    // recording.
    if (mark != std::string_view::npos) link.remove_prefix(mark + 7);
    if (link.empty()) throw BadSubmission("the link holds no recording");
    // Four characters of base64 make three bytes; a link longer than the
    // limit's packed form could be is refused before it is decoded.
    if (link.size() > MAX_INPUT_BYTES) throw BadSubmission("the link is longer than any link of the game");
    return inflateBounded(fromBase64Url(link));
}

std::string playerName(std::string_view utf8) {
    const std::string cp437 = utf8ToCp437(utf8);
    // A converted name has one byte for each character, so a different length is taken to mean
    // that some character has no place in the code page. This comes before the length test, so
    // such a name gets this message even when it is also too long.
    if (cp437.size() != codePoints(utf8)) throw BadSubmission("the name holds a character the game cannot show");
    if (cp437.empty() || cp437.size() > NAME_CHARACTERS)
        throw BadSubmission("the name must be 1 to 10 characters long");
    bool blank = true;
    for (unsigned char c : cp437) {
        if (c < 32 || c == '_') throw BadSubmission("the name holds a character the game's name entry does not take");
        // Stays true while nothing but spaces has been seen: "A B" passes, three spaces do not.
        blank = blank && c == ' ';
    }
    if (blank) throw BadSubmission("the name is blank");
    return std::string(utf8);
}

Judgement judgeRecording(std::string_view recording) {
    Judgement judgement;
    // Taken before parsing, so a Damaged judgement carries its digest too.
    judgement.digest = sha256Hex(recording);
    std::vector<RecordedGame> games;
    try {
        games = parseRecording(recording, "the recording");
    } catch (const RecordingError& error) {
        judgement.kind = Judgement::Kind::Damaged;
        judgement.reason = error.what();
        return judgement;
    }
    bool consistent = true;
    size_t index = 0;
    judgeGames(games, [&](const Game& game, const GameVerdict& verdict) {
        // The index moves before any return, which keeps recorded in step with the game being
        // judged; this relies on judgeGames() calling back once per game, in the recording's
        // order.
        const RecordedGame& recorded = games[index++];
        // The first inconsistency decides the reason, the game and the tick; later games do not
        // overwrite them.
        if (!consistent) return;
        if (!verdict.consistent) {
            consistent = false;
            judgement.reason = inconsistency("the recording", verdict);
            judgement.badGame = verdict.number;
            judgement.badTick = verdict.badTick;
            return;
        }
        // A consistent game that was left unfinished is passed over and does not spoil the others.
        if (!verdict.ended) return;
        FinishedGame finished;
        finished.number = verdict.number;
        // Score, lines and level come from the replayed game's state, not from anything the
        // recording claims.
        finished.score = game.state.score;
        finished.lines = game.state.totalLines;
        finished.level = game.state.level;
        finished.startLevel = verdict.startLevel;
        finished.ticks = verdict.ticks;
        finished.recording = recordedGameText(recorded);
        judgement.games.push_back(std::move(finished));
    });
    if (!consistent) {
        judgement.kind = Judgement::Kind::Inconsistent;
        // One bad game refuses the whole submission: if games 1 and 2 ended well and game 3 is
        // inconsistent, games is empty and badGame is 3.
        judgement.games.clear();
    } else if (judgement.games.empty()) {
        judgement.kind = Judgement::Kind::NothingFinished;
        judgement.reason = "the recording: no game of it ended (only a game that ends goes into the table)";
    } else {
        judgement.kind = Judgement::Kind::Accepted;
    }
    return judgement;
}

}  // namespace tumbrill::server
