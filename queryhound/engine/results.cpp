/*
 * Cleans the texts of parsed hits and keeps the result list's hit count. Every appended record
 * goes through Complete, which copies the job's flags, profile, type and domain onto it, removes
 * line breaks, stray entities and markup from title, URL, size and abstract, and marks a host
 * outside the job's domain. Store then counts the record and calls the list's listener with it.
 * The helpers in the unnamed namespace edit std::string in place, while StripMarkup and
 * DomainMatch are public and also used on their own. push_raw, erase and Store each change hits
 * together with the vector, so hits stays the number of titled records.
 */
#include "queryhound/engine/results.h"
#include "queryhound/engine/text.h"

#include <cctype>
#include <utility>

namespace queryhound {

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool OneOf(char c, std::string_view chars) {
  for (char k : chars) {
    if (c == k) return true;
  }
  return false;
}

void ReplaceChars(std::string& s, std::string_view chars, char with) {
  for (char& c : s) {
    if (OneOf(c, chars)) c = with;
  }
}

// Compacts in place: each kept character is written forward over the deleted ones and the tail is
// cut, so no second buffer is needed.
void DeleteChars(std::string& s, std::string_view chars) {
  std::size_t out = 0;
  for (char c : s) {
    if (!OneOf(c, chars)) s[out++] = c;
  }
  s.resize(out);
}

// Copies the pieces between occurrences into a new string; the early return leaves a text without
// any occurrence untouched. Example: "a&#160;b&#160;" gives "ab".
void DeleteAll(std::string& s, std::string_view what) {
  std::size_t at = s.find(what);
  if (at == std::string::npos) return;
  std::string out;
  out.reserve(s.size());
  std::size_t from = 0;
  while (at != std::string::npos) {
    out.append(s, from, at - from);
    from = at + what.size();
    at = s.find(what, from);
  }
  out.append(std::string_view(s).substr(from));
  s = std::move(out);
}

// Only the space character is trimmed, unlike TrimWhite. An all-space or empty text becomes empty,
// so find_first_not_of below always finds a character.
void TrimSpaces(std::string& s) {
  std::size_t e = s.find_last_not_of(' ');
  if (e == std::string::npos) {
    s.clear();
    return;
  }
  s.resize(e + 1);
  s.erase(0, s.find_first_not_of(' '));
}

// Trims every character IsSpace accepts at both ends; the size column gets no replacement of tabs
// and line breaks before this.
void TrimWhite(std::string& s) {
  std::size_t e = s.size();
  while (e > 0 && IsSpace(s[e - 1])) --e;
  std::size_t b = 0;
  while (b < e && IsSpace(s[b])) ++b;
  s = s.substr(b, e - b);
}

// Deletes the tags of `text`: a "<" up to the next ">" that lies outside
// double quotes. A "<" that has no such ">" is kept as text. Done from the
// back so that the end of the tag opened at every position is known in one
// pass (close[i]: the ">" ending a tag whose scan starts at i, fresh).
std::string DeleteTags(std::string_view text) {
  const std::size_t n = text.size();
  if (text.find('<') == std::string_view::npos) return std::string(text);
  constexpr std::size_t kNone = std::string_view::npos;
  std::vector<std::size_t> close(n + 1, kNone);
  std::size_t next_quote = kNone;  // first '"' after i
  // A quote jumps over the quoted span by taking the close of the position after the next quote,
  // so a ">" inside quotes does not end the tag. Example: in a<b x=">">c the quote at 6 takes the
  // close of 9, passing the ">" at 7, and the output is "ac".
  for (std::size_t i = n; i-- > 0;) {
    char c = text[i];
    if (c == '>') {
      close[i] = i;
    } else if (c == '"') {
      close[i] = next_quote == kNone ? kNone : close[next_quote + 1];
    } else {
      close[i] = close[i + 1];
    }
    if (c == '"') next_quote = i;
  }
  std::string out;
  out.reserve(n);
  // A "<" whose scan finds a close skips to that ">", and any "<" inside the skipped span goes
  // with it; a "<" without a close is copied as text.
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] == '<' && close[i + 1] != kNone) {
      i = close[i + 1];
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace

std::string StripMarkup(std::string_view text) {
  std::string s = DeleteTags(text);
  if (s.find('&') == std::string::npos) return s;
  // "&nbsp;" becomes a space.
  std::string spaced;
  spaced.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Matched case-insensitively; i += 5 and the loop's own step pass all six characters.
    if (s[i] == '&' && i + 6 <= s.size() && EqualNoCase(std::string_view(s).substr(i, 6), "&nbsp;")) {
      spaced += ' ';
      i += 5;
      continue;
    }
    spaced += s[i];
  }
  // Every other "&" goes with everything up to the next ";".
  std::string out;
  out.reserve(spaced.size());
  // The next ";" is searched again only once i has passed it, which keeps the pass linear.
  // Example: "a &amp; b &c" gives "a  b &c", the last "&" having no ";" after it.
  std::size_t semicolon = spaced.find(';');
  for (std::size_t i = 0; i < spaced.size(); ++i) {
    if (spaced[i] == '&') {
      if (semicolon != std::string::npos && semicolon < i) semicolon = spaced.find(';', i);
      if (semicolon != std::string::npos) {
        i = semicolon;
        continue;
      }
    }
    out += spaced[i];
  }
  return out;
}

bool DomainMatch(std::string_view url, std::string_view codes) {
  if (url.empty() || codes.empty()) return true;
  std::string_view host = url;
  std::size_t slashes = host.find("//");
  if (slashes != std::string_view::npos) host = host.substr(slashes + 2);
  std::size_t cut = host.find_first_of("?#/:");
  if (cut != std::string_view::npos) host = host.substr(0, cut);
  std::size_t dot = host.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view label = host.substr(dot + 1);
  if (!label.empty() && std::isdigit(static_cast<unsigned char>(label[0]))) return true;
  while (!codes.empty()) {
    std::size_t comma = codes.find(',');
    std::string_view code = codes.substr(0, comma);
    while (!code.empty() && IsSpace(code.front())) code.remove_prefix(1);
    while (!code.empty() && IsSpace(code.back())) code.remove_suffix(1);
    if (!code.empty() && EqualNoCase(label, code)) return true;
    if (comma == std::string_view::npos) break;
    codes.remove_prefix(comma + 1);
  }
  return false;
}

// Counts a titled record as a hit, as Store does, but cleans nothing and calls no listener.
void ResultList::push_raw(ResultRecord record) {
  if (!record.title.empty()) ++hits;
  records.push_back(std::move(record));
}

// An index past the end does nothing; removing a titled record lowers hits.
void ResultList::erase(std::size_t index) {
  if (index >= records.size()) return;
  if (!records[index].title.empty()) --hits;
  records.erase(records.begin() + static_cast<std::ptrdiff_t>(index));
}

namespace {

// Completes a record from its job and cleans its texts.
void Complete(ResultRecord& r, const ResultJob& job) {
  // The job's values replace the record's own, so a parser need only fill in the texts.
  r.flags = job.flags;
  r.profile = job.profile;
  r.type = job.type;
  r.domain = job.domain;

  // Title. CR goes too: inside the report's <PRE> rows it would break the
  // fixed-width line.
  ReplaceChars(r.title, "\n\t\r", ' ');
  DeleteAll(r.title, "&#160;");
  DeleteChars(r.title, "#*");
  TrimSpaces(r.title);
  r.title = StripMarkup(r.title);

  ReplaceChars(r.url, "\n\t\r", ' ');
  DeleteAll(r.url, "&#160;");
  TrimSpaces(r.url);
  r.url = StripMarkup(r.url);

  r.size = StripMarkup(r.size);
  TrimWhite(r.size);
  // Keeps the size rule of ResultRecord: a size that does not start with a digit after clean-up is
  // dropped.
  if (r.size.empty() || !std::isdigit(static_cast<unsigned char>(r.size[0]))) r.size.clear();

  r.abstract = StripMarkup(r.abstract);
  DeleteChars(r.abstract, "*");
  DeleteAll(r.abstract, "&#160;");
  ReplaceChars(r.abstract, "\n\r\t", ' ');
  DeleteChars(r.abstract, "#");
  TrimSpaces(r.abstract);

  // An empty URL, as in a marker, passes DomainMatch, so a marker is not put outside the domain.
  // type was just set from the job, so the sum is that type plus the bit.
  if (!job.domain.empty() && !DomainMatch(r.url, job.domain)) r.type += kOutsideDomain;
  r.visible = job.engine_selected;
}

// The listener gets the stored element and a count that already includes it.
void Store(ResultList& list, ResultRecord&& r) {
  if (!r.title.empty()) ++list.hits;
  list.records.push_back(std::move(r));
  if (list.on_append) list.on_append(list.records.back(), list.hits);
}

}  // namespace

void AppendResult(ResultList& list, const ResultJob& job, ResultRecord r) {
  Complete(r, job);
  Store(list, std::move(r));
}

// Complete runs first, so a title made only of markup, entities, "#" or "*" counts as empty and
// the hit is dropped.
bool AppendHit(ResultList& list, const ResultJob& job, ResultRecord r) {
  Complete(r, job);
  if (r.title.empty()) return false;
  Store(list, std::move(r));
  return true;
}

// The marker still passes Complete: its flags, profile and type come from the job, and an empty
// url stays empty.
void AppendMarker(ResultList& list, const ResultJob& job, std::string url) {
  ResultRecord r;
  r.url = std::move(url);
  AppendResult(list, job, std::move(r));
}

// A record whose profile has no engine in the list becomes invisible.
void ApplyVisibility(ResultList& list, const EngineList& engines) {
  for (ResultRecord& r : list.records) {
    const EngineRecord* e = FindEngineByProfile(engines, r.profile);
    r.visible = e != nullptr && e->selected;
  }
}

}  // namespace queryhound
