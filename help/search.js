// The search page: finds the help topics that hold every word typed (letter case aside), from
// the index that the build writes into search-index.js (helpTopics). It needs no server, so the
// help works from a file: address. The words can come in the address as well (search.html?q=).
"use strict";

function helpWords(text) {
    return text.toLowerCase().split(/[^\p{L}\p{N}_.\-\/]+/u).filter(function (word) {
        return word.length > 0;
    });
}

function helpMatches(query) {
    var words = helpWords(query);
    if (words.length === 0)
        return [];
    var found = [];
    helpTopics.forEach(function (topic) {
        var text = (topic.title + " " + topic.text).toLowerCase();
        var hits = 0;
        for (var i = 0; i < words.length; ++i) {
            var count = text.split(words[i]).length - 1;
            if (count === 0)
                return;
            hits += count;
        }
        found.push({ topic: topic, hits: hits, first: text.indexOf(words[0]) });
    });
    return found.sort(function (a, b) { return b.hits - a.hits; });
}

function helpSnippet(topic, first) {
    var text = topic.title + " " + topic.text;
    var start = Math.max(0, first - 60);
    return (start > 0 ? "…" : "") + text.substr(start, 160) + "…";
}

function helpShow(query) {
    var results = document.getElementById("results");
    var summary = document.getElementById("summary");
    results.textContent = "";
    var found = helpMatches(query);
    summary.textContent = helpWords(query).length === 0 ? "" :
        found.length === 0 ? "No topic holds all of these words." :
        found.length + (found.length === 1 ? " topic holds" : " topics hold") + " these words.";
    found.forEach(function (match) {
        var item = document.createElement("li");
        var link = document.createElement("a");
        link.href = match.topic.file;
        link.textContent = match.topic.title;
        var snippet = document.createElement("div");
        snippet.className = "snippet";
        snippet.textContent = helpSnippet(match.topic, match.first);
        item.appendChild(link);
        item.appendChild(snippet);
        results.appendChild(item);
    });
}

document.addEventListener("DOMContentLoaded", function () {
    var box = document.getElementById("query");
    box.value = new URLSearchParams(window.location.search).get("q") || "";
    helpShow(box.value);
    document.getElementById("search").addEventListener("submit", function (event) {
        event.preventDefault();
        helpShow(box.value);
    });
});
