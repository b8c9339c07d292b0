/*
 * Builds the leaderboard page as one HTML string. Three reads from the store come first, then the
 * markup is appended top to bottom, with each text value passing through the escaper on its way
 * in. Nothing is cached, so every call reads the store anew, and an exception from it reaches the
 * caller before any markup exists.
 */
#include "server/LeaderboardPage.h"

namespace server {

// Works in a single pass over the input, so the ampersands it writes are not escaped again: `<b>`
// becomes `&lt;b&gt;`. Other bytes are copied unchanged, which keeps multi-byte UTF-8 intact.
std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string leaderboardPage(ServerStore& store, std::string_view board, int limit) {
    const auto top = store.topScores(board, limit);
    // Unlike the top scores, these two reads take no board, so the unlock and pending figures are
    // not narrowed to the one shown.
    const auto unlocks = store.unlockCounts();
    const auto totals = store.totals();
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>Horde leaderboard</title><style>"
        "body{font-family:sans-serif;background:#16181d;color:#e8e6e3;margin:2em auto;max-width:40em;padding:0 1em}"
        "h1{color:#e0a040}table{border-collapse:collapse;width:100%;margin-bottom:2em}"
        "th,td{padding:.35em .6em;text-align:left;border-bottom:1px solid #333}"
        "td.n{text-align:right;font-variant-numeric:tabular-nums}#top tbody tr:nth-child(-n+3) td{font-weight:bold}"
        "</style></head><body>\n<h1>Horde: world leaderboard</h1>\n";
    html += "<h2 id=\"scores\">Top scores (" + htmlEscape(board) + ")</h2>\n";
    if (top.empty()) {
        html += "<p class=\"empty\">No scores yet.</p>\n";
    } else {
        html += "<table id=\"top\"><thead><tr><th>Rank</th><th>Player</th><th>Score</th></tr></thead><tbody>\n";
        // Rows keep the store's order. The stylesheet bolds the first three by position, not by
        // their rank value.
        for (const auto& row : top)
            html += "<tr><td class=\"n\">" + std::to_string(row.rank) + "</td><td>" + htmlEscape(row.player) +
                    "</td><td class=\"n\">" + std::to_string(row.score) + "</td></tr>\n";
        html += "</tbody></table>\n";
    }
    html += "<p id=\"verified\">Every score here was verified: the server replayed the run and reached the same score.";
    // With 0 pending the sentence is left out; 1 gives "1 score is", 2 gives "2 scores are".
    if (totals.pending > 0)
        html += " " + std::to_string(totals.pending) + (totals.pending == 1 ? " score is" : " scores are") +
                " waiting for verification.";
    html += "</p>\n";
    html += "<h2 id=\"achievements\">Achievements unlocked</h2>\n";
    if (unlocks.empty()) {
        html += "<p class=\"empty\">No achievements unlocked yet.</p>\n";
    } else {
        html += "<table id=\"unlocks\"><thead><tr><th>Achievement</th><th>Players</th></tr></thead><tbody>\n";
        // Ids come from clients' unlock posts and may hold markup characters, hence the escaping.
        for (const auto& [id, count] : unlocks)
            html += "<tr><td>" + htmlEscape(id) + "</td><td class=\"n\">" + std::to_string(count) + "</td></tr>\n";
        html += "</tbody></table>\n";
    }
    html += "</body></html>\n";
    return html;
}

}  // namespace server
