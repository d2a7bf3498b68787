#include "queryhound/engine/parser.h"
#include "queryhound/engine/text.h"

#include <array>
#include <cctype>
#include <climits>
#include <initializer_list>
#include <string.h>
#include <utility>
#include <vector>

namespace queryhound {

namespace {

constexpr std::size_t kNpos = std::string_view::npos;

// Field and link lengths the page layouts rely on.
constexpr std::size_t kMaxLinkLength = kLineBufferSize;   // profile 1 next page
constexpr std::size_t kMaxDescription = kLineBufferSize;  // description text
constexpr std::size_t kP2CountLength = 100;               // profile 2 count text
constexpr std::size_t kP3BackScan = 5;                    // before " matches were found"
constexpr std::size_t kP9DigitOffset = 12;                // after "(out of"
constexpr std::size_t kP10LinkLength = 500;
constexpr std::size_t kP11LinkLength = 2015;  // links this long or longer are refused
constexpr std::size_t kScoreWindow = 10;      // "%" this close to the start: a score
// Stands for the page's own address when a summary is made without it.
constexpr std::string_view kUnknownPageUrl = "$URL";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Plain substring searches over the page. The case-insensitive one looks
// for the first byte in either case and compares the rest.
std::size_t SearchNoCase(std::string_view t, std::string_view needle, std::size_t from) {
  if (needle.empty()) return from <= t.size() ? from : kNpos;
  if (from >= t.size() || t.size() - from < needle.size()) return kNpos;
  const unsigned char first = Lower(needle[0]);
  const std::size_t last = t.size() - needle.size();
  for (std::size_t i = from; i <= last; ++i) {
    if (kLower[static_cast<unsigned char>(t[i])] != first) continue;
    std::size_t k = 1;
    while (k < needle.size() && Lower(t[i + k]) == Lower(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return kNpos;
}

// memmem rather than string_view::find: the latter restarts at every
// occurrence of the first byte, and " size " starts with a space.
std::size_t SearchExact(std::string_view t, std::string_view needle, std::size_t from) {
  if (from > t.size()) return kNpos;
  const void* hit = ::memmem(t.data() + from, t.size() - from, needle.data(), needle.size());
  return hit == nullptr ? kNpos : static_cast<std::size_t>(static_cast<const char*>(hit) - t.data());
}

// Last case-insensitive occurrence starting at or before `before`.
std::size_t RSearchNoCase(std::string_view t, std::string_view needle, std::size_t before = kNpos) {
  if (needle.empty() || t.size() < needle.size()) return kNpos;
  std::size_t i = t.size() - needle.size();
  if (before < i) i = before;
  for (;; --i) {
    if (StartsNoCase(t, i, needle)) return i;
    if (i == 0) break;
  }
  return kNpos;
}

// The page text with memoized searches. A search for a phrase from `from`
// remembers (from, hit); a later search from f with from <= f <= hit (or
// no hit) has the same answer, so the forward walk over a page reads each
// byte a bounded number of times even when a phrase is missing after
// every link. Every phrase used is a literal of this file; the memo is a
// short list keyed by the phrase.
class PageText {
 public:
  explicit PageText(std::string_view text) : t_(text) {}

  std::string_view view() const { return t_; }
  std::size_t size() const { return t_.size(); }
  char at(std::size_t i) const { return i < t_.size() ? t_[i] : '\0'; }
  std::string_view slice(std::size_t from, std::size_t to) const {
    if (from >= t_.size() || to <= from) return {};
    return t_.substr(from, (to > t_.size() ? t_.size() : to) - from);
  }

  std::size_t find(std::string_view needle, std::size_t from) { return Cached(needle, from, false); }
  std::size_t find_exact(std::string_view needle, std::size_t from) { return Cached(needle, from, true); }
  std::size_t find_char(char c, std::size_t from) {
    const char s[1] = {c};
    return Cached(std::string_view(s, 1), from, true);
  }
  // Nearest `c` at or before `at`, not before `floor`.
  std::size_t rfind_char(char c, std::size_t at, std::size_t floor = 0) const {
    if (t_.empty()) return kNpos;
    if (at >= t_.size()) at = t_.size() - 1;
    for (std::size_t i = at + 1; i-- > floor;) {
      if (t_[i] == c) return i;
    }
    return kNpos;
  }

  std::size_t skip_white(std::size_t p) const {
    while (p < t_.size() && IsSpace(t_[p])) ++p;
    return p;
  }
  // Over white space, "&nbsp;" and complete tags, to the first other byte.
  std::size_t skip_to_text(std::size_t p) {
    for (;;) {
      p = skip_white(p);
      if (p >= t_.size()) return t_.size();
      if (t_[p] == '&' && StartsNoCase(t_, p, "&nbsp;")) {
        p += 6;
        continue;
      }
      if (t_[p] == '<') {
        std::size_t gt = find_char('>', p);
        if (gt == kNpos) return p;
        p = gt + 1;
        continue;
      }
      return p;
    }
  }
  // Position of the next '<' from p, or the end of the text.
  std::size_t text_end(std::size_t p) {
    std::size_t lt = find_char('<', p);
    return lt == kNpos ? t_.size() : lt;
  }

 private:
  struct Memo {
    std::string key;
    bool exact;
    std::size_t from;
    std::size_t hit;
  };

  std::size_t Cached(std::string_view needle, std::size_t from, bool exact) {
    if (from > t_.size()) return kNpos;
    Memo* memo = nullptr;
    for (Memo& m : memos_) {
      if (m.exact == exact && m.key == needle) {
        memo = &m;
        break;
      }
    }
    if (memo != nullptr && memo->from <= from && (memo->hit == kNpos || from <= memo->hit)) return memo->hit;
    std::size_t hit;
    if (exact) {
      hit = needle.size() == 1 ? t_.find(needle[0], from) : SearchExact(t_, needle, from);
    } else {
      hit = SearchNoCase(t_, needle, from);
    }
    if (memo == nullptr) {
      memos_.push_back(Memo{std::string(needle), exact, from, hit});
    } else {
      memo->from = from;
      memo->hit = hit;
    }
    return hit;
  }

  std::string_view t_;
  std::vector<Memo> memos_;
};

// Decimal reading: optional white space, an optional sign, then digits;
// anything else ends the number; no digits gives 0. Commas are left out
// first when `drop_commas` (the text "1,234" reads 1234). Reading stops at
// `end`. Values beyond the range of long are held at its limit.
long ReadNumber(std::string_view t, std::size_t p, std::size_t end = kNpos, bool drop_commas = false) {
  if (end > t.size()) end = t.size();
  bool started = false;
  bool negative = false;
  long value = 0;
  for (; p < end; ++p) {
    char c = t[p];
    if (drop_commas && c == ',') continue;
    if (!started) {
      if (IsSpace(c)) continue;
      started = true;
      if (c == '+' || c == '-') {
        negative = c == '-';
        continue;
      }
    }
    if (!IsDigit(c)) break;
    int d = c - '0';
    value = value > (LONG_MAX - d) / 10 ? LONG_MAX : value * 10 + d;
  }
  return negative ? -value : value;
}

// A relative link joined to the engine's home page.
std::string JoinToHome(std::string_view home, std::string_view link) {
  std::string out(home);
  if ((out.empty() || out.back() != '/') && (link.empty() || link.front() != '/')) out += '/';
  out.append(link);
  return out;
}

// The text between the next pair of double quotes from p; false when
// there is no pair.
bool QuotedText(PageText& t, std::size_t p, std::string_view& out) {
  std::size_t q1 = t.find_char('"', p);
  if (q1 == kNpos) return false;
  std::size_t q2 = t.find_char('"', q1 + 1);
  if (q2 == kNpos) return false;
  out = t.slice(q1 + 1, q2);
  return true;
}

// What the header of a page tells.
struct Header {
  long total = 0;
  std::size_t scan_start = 0;
  std::string next_page;  // "" = none
};

using HeaderReader = void (*)(PageText& t, const ResultJob& job, Header& h);

// Profile 1: "Infoseek found 1,234 pages", next page at ">next&".
void HeaderInfoseek(PageText& t, const ResultJob& job, Header& h) {
  constexpr std::string_view kPhrase = "Infoseek found";
  std::size_t at = t.find(kPhrase, 0);
  if (at == kNpos) return;
  h.scan_start = at + 1;
  std::size_t p = t.skip_to_text(t.skip_white(at + kPhrase.size()));
  std::size_t space = t.find_char(' ', p);
  h.total = ReadNumber(t.view(), p, space, true);

  std::size_t next = t.find(">next&", at);
  if (next == kNpos) return;
  std::size_t open = t.rfind_char('<', next, at);
  if (open == kNpos) return;
  std::string_view link;
  if (!QuotedText(t, open, link)) return;
  if (link.size() > kMaxLinkLength) link = link.substr(0, kMaxLinkLength);
  if (!link.empty() && link.front() == '/') link.remove_prefix(1);
  h.next_page = JoinToHome(job.home_page, link);
}

// Profile 2: "Results </i> 1,234" or "Returned 1,234"; the next page is
// the job's own URL (the report turns it into the next-page request).
void HeaderHotBot(PageText& t, const ResultJob&, Header& h) {
  std::size_t at = t.find("Results </i>", 0);
  if (at == kNpos) at = t.find("Returned ", 0);
  if (at == kNpos) return;
  std::size_t space = t.find_char(' ', at);
  if (space == kNpos) {
    h.scan_start = at;
    return;
  }
  std::size_t p = t.skip_to_text(space);
  h.scan_start = p;
  h.total = ReadNumber(t.view(), p, p + kP2CountLength, true);
}

bool IsCountChar(char c) { return IsDigit(c) || c == ',' || c == ' '; }

// Profile 3: "about 2,000 matches were found" and its variants; a next
// page when the page shows a link "2".
void HeaderAltaVista(PageText& t, const ResultJob& job, Header& h) {
  std::size_t count = kNpos;
  std::size_t at = t.find(" matches were found", 0);
  if (at == kNpos) at = t.find(" documents match your query", 0);
  bool back_scan = at != kNpos;
  std::size_t start = kNpos;
  if (back_scan) {
    // The scan starts 5 characters before the phrase; a count shorter than
    // that ("about 12 matches") starts it at the count's last digit.
    start = at >= kP3BackScan ? at - kP3BackScan : 0;
    if (!IsCountChar(t.at(start)) && at > 0) start = at - 1;
  } else {
    at = t.find(" matching the query", 0);
    if (at != kNpos) {
      back_scan = true;
      start = at;
    }
  }
  if (back_scan) {
    std::size_t s = start;
    while (s > 0 && IsCountChar(t.at(s))) --s;
    if (!IsCountChar(t.at(s))) ++s;
    count = s;
  } else {
    at = t.find("of about", 0);
    if (at != kNpos) count = at + 8;
  }
  if (count == kNpos) return;
  std::size_t p = t.skip_white(count);
  h.total = ReadNumber(t.view(), p, t.text_end(p), true);
  h.scan_start = count;
  if (t.find_exact(">2<", count) != kNpos) h.next_page = job.url + "&navig10.x=5&navig10.y=5";
}

// Profile 4: "Site Matches (1 - 20 of 345)" or "Found 345".
void HeaderYahoo(PageText& t, const ResultJob& job, Header& h) {
  if (t.find("Site Matches", 0) != kNpos) {
    std::size_t of = t.find_exact(" of ", 0);
    if (of != kNpos) h.total = ReadNumber(t.view(), of + 4);
  } else {
    std::size_t found = t.find("Found ", 0);
    if (found != kNpos) h.total = ReadNumber(t.view(), found + 6);
  }
  std::size_t last = RSearchNoCase(t.view(), "Site Matches");
  if (last == kNpos) return;
  std::string_view link;
  if (!QuotedText(t, last, link)) return;
  if (!link.empty() && link.front() == '/') link.remove_prefix(1);
  h.next_page = JoinToHome(job.home_page, link);
}

// Profile 5: "Top 10 of 1234"; next page from the form's "start" value.
void HeaderWebCrawler(PageText& t, const ResultJob& job, Header& h) {
  std::size_t body = t.find("<BR><DL>", 0);
  h.scan_start = body == kNpos ? 0 : body;
  if (t.find("Top ", 0) == kNpos) return;
  std::size_t of = t.find_exact(" of ", 0);
  if (of == kNpos) return;
  std::size_t count = t.skip_white(of + 4);
  h.total = ReadNumber(t.view(), count);
  std::size_t start = t.find("\"start\"", count);
  if (start == kNpos) return;
  std::size_t eq = t.find_char('=', start + 7);
  if (eq == kNpos) return;
  std::size_t p = t.skip_white(eq + 1);
  if (!IsDigit(t.at(p))) return;
  std::string url = job.url;
  std::size_t at = url.find("wc_summaries");
  if (at != std::string::npos) url.replace(at, 12, "wc_more&start=" + std::to_string(ReadNumber(t.view(), p)));
  h.next_page = std::move(url);
}

// Profiles 6 and 8: a "Next Results" button after the count.
void ExciteNextPage(PageText& t, const ResultJob& job, std::size_t count, Header& h) {
  if (t.find("VALUE=\"Next R", count) == kNpos) return;
  std::string url = job.url;
  std::size_t at = url.find("trace=a");
  if (at != std::string::npos) url.replace(at, 7, "look=default&collection=web");
  url += "&start=0&showSummary=false&perPage=10&next=Next+Results";
  h.next_page = std::move(url);
}

// Profile 6: ">1234 hits. About" or "[1234 hits. About".
void HeaderExcite(PageText& t, const ResultJob& job, Header& h) {
  std::size_t at = t.find("hits. About", 0);
  if (at == kNpos) return;
  std::size_t s = at >= 2 ? at - 2 : 0;
  while (s > 0 && t.at(s) != '>' && t.at(s) != '[') --s;
  if (t.at(s) == '>' || t.at(s) == '[') ++s;
  std::size_t count = t.skip_to_text(t.skip_white(s));
  h.total = ReadNumber(t.view(), count);
  ExciteNextPage(t, job, count, h);
}

// Profile 8: "<b>1234</b> results returned,".
void HeaderMagellan(PageText& t, const ResultJob& job, Header& h) {
  std::size_t at = t.find("</b> results returned,", 0);
  if (at == kNpos) return;
  std::size_t s = at;
  while (s > 0 && IsDigit(t.at(s - 1))) --s;
  std::size_t count = t.skip_to_text(s);
  h.total = ReadNumber(t.view(), count);
  ExciteNextPage(t, job, count, h);
}

// Profile 9: "(out of total 4321)"; next page "/?a=1..." on the home page.
void HeaderPlanetSearch(PageText& t, const ResultJob& job, Header& h) {
  std::size_t at = t.find_exact("(out of", 0);
  if (at == kNpos) return;
  std::size_t p = at + kP9DigitOffset;
  while (p < t.size() && !IsDigit(t.at(p))) ++p;
  if (p >= t.size()) return;
  h.total = ReadNumber(t.view(), p);
  std::size_t link = t.find_exact("\"/?a=1", p);
  if (link == kNpos) return;
  std::size_t close = t.find_char('"', link + 1);
  if (close == kNpos) return;
  h.next_page = job.home_page + std::string(t.slice(link + 1, close));
}

// Profile 10: the link ">hits 11-20" holds both the total and the next page.
void HeaderWhatUSeek(PageText& t, const ResultJob& job, Header& h) {
  constexpr std::string_view kPhrase = ">hits 11-";
  std::size_t at = t.find(kPhrase, 0);
  if (at == kNpos) return;
  h.total = ReadNumber(t.view(), at + kPhrase.size());
  if (at == 0) return;
  std::size_t q2 = t.rfind_char('"', at - 1);
  if (q2 == kNpos || q2 == 0) return;
  std::size_t q1 = t.rfind_char('"', q2 - 1);
  if (q1 == kNpos) return;
  std::string_view link = t.slice(q1 + 1, q2);
  if (link.size() > kP10LinkLength) link = link.substr(0, kP10LinkLength);
  h.next_page = job.home_page + "/cgi-bin/" + std::string(link);
}

// Profile 11: "(of 1234)" and an absolute "Next &gt;" link.
void HeaderEuroSeek(PageText& t, const ResultJob&, Header& h) {
  std::size_t count = kNpos;
  std::size_t of = t.find_exact("(of ", 0);
  if (of != kNpos) {
    count = of + 4;
  } else {
    of = t.find_exact("(of&nbsp;", 0);
    if (of != kNpos) count = of + 9;
  }
  if (count == kNpos) return;
  count = t.skip_white(count);
  h.total = ReadNumber(t.view(), count);
  std::size_t next = t.find("Next &gt;", count);
  if (next == kNpos) return;
  std::size_t open = t.rfind_char('<', next);
  if (open == kNpos) return;
  std::string_view link;
  if (!QuotedText(t, open, link) || link.size() >= kP11LinkLength) return;
  h.next_page = std::string(link);
}

// An unquoted attribute value ends at white space.
std::string_view UnquotedValue(std::string_view v) {
  std::size_t i = 0;
  while (i < v.size() && !IsSpace(v[i])) ++i;
  return v.substr(0, i);
}

// Profiles 7 and 12: "1-10 of 2345" and a "Go to page:" or "Next Page" link.
void HeaderDefault(PageText& t, const ResultJob& job, Header& h) {
  std::size_t count = 0;
  for (std::size_t of = t.find(" of ", 0); of != kNpos; of = t.find(" of ", of + 1)) {
    if (of > 0 && IsDigit(t.at(of - 1)) && IsDigit(t.at(of + 4))) {
      count = of + 4;
      h.total = ReadNumber(t.view(), count);
      break;
    }
  }
  std::size_t mark = RSearchNoCase(t.view(), "Go to page:");
  if (mark != kNpos && mark < count) mark = kNpos;
  if (mark == kNpos) mark = RSearchNoCase(t.view(), "Next Page");
  if (mark == kNpos) return;
  std::size_t open = t.rfind_char('<', mark);
  if (open == kNpos) return;
  std::size_t eq = t.find_char('=', open);
  if (eq == kNpos) return;
  std::size_t gt = t.find_char('>', eq);
  std::string_view value = t.slice(eq + 1, gt == kNpos ? t.size() : gt);
  while (!value.empty() && IsSpace(value.front())) value.remove_prefix(1);
  std::string_view link;
  if (!value.empty() && value.front() == '"') {
    value.remove_prefix(1);
    link = value.substr(0, value.find('"'));
  } else {
    link = UnquotedValue(value);
  }
  // The home page up to its last "/" (a home page without a path is kept).
  std::string_view base = job.home_page;
  std::size_t host = base.find("//");
  std::size_t slash = base.rfind('/');
  if (slash != std::string_view::npos && (host == std::string_view::npos || slash > host + 1)) {
    base = base.substr(0, slash);
  }
  h.next_page = JoinToHome(base, link);
}

// Where the description of a hit starts, after its title.
enum class DescriptionStart {
  kAfterTitle,
  kAfterBreak,     // "<BR>"; without one the hit has no abstract
  kAfterAbstract,  // "Abstract:"
  kAfterSummary,   // "Summary:"; without one the walk of the page ends
  kAtTableRow,     // "<tr>"
  kAtOutline,      // "Outline:" then "<br"
};

enum class SizeRule {
  kNone,
  kBytes,      // "... 1234 bytes"
  kSizeWord,   // " size 2K"; without it the hit is dropped
  kWords,      // "...:</b> 12K, 345 words:<"; without it the hit is dropped
  kParens,     // "(12K)"; without "(" the hit is dropped
  kSizeParen,  // "(Size 5K)"; without it the hit is dropped
};

// One row per profile: how its header is read and how its hits look.
struct ProfileRules {
  HeaderReader header = nullptr;
  DescriptionStart description = DescriptionStart::kAfterTitle;
  SizeRule size = SizeRule::kNone;
  bool bold_or_strong_anchor = false;  // "<b>" / "<strong>" anchor text is a hit
  bool bold_anchor = false;            // "<b>" anchor text is a hit
  bool walk_from_rule = false;         // each step starts at the next "<hr"
  bool bracket_prefix = false;         // a description "[...]" starts after "]"
  bool catalog_miss_page = false;      // "were not found in the 'lycos' catalog"
  bool next_page_is_job_url = false;   // no next-page link: the job's URL
  bool strip_bold = false;             // "<b>" and "</b>" removed first
};

const std::array<ProfileRules, kProfileSlots> kProfiles = [] {
  std::array<ProfileRules, kProfileSlots> p{};
  p[1] = {.header = HeaderInfoseek, .size = SizeRule::kSizeParen};
  p[2] = {.header = HeaderHotBot,
          .description = DescriptionStart::kAfterBreak,
          .size = SizeRule::kBytes,
          .next_page_is_job_url = true};
  p[3] = {
      .header = HeaderAltaVista, .size = SizeRule::kSizeWord, .bold_or_strong_anchor = true, .bracket_prefix = true};
  p[4] = {.header = HeaderYahoo, .strip_bold = true};
  p[5] = {.header = HeaderWebCrawler};
  p[6] = {.header = HeaderExcite};
  p[7] = {.header = HeaderDefault, .description = DescriptionStart::kAfterAbstract, .catalog_miss_page = true};
  p[8] = {.header = HeaderMagellan, .description = DescriptionStart::kAfterBreak, .walk_from_rule = true};
  p[9] = {.header = HeaderPlanetSearch, .description = DescriptionStart::kAfterSummary, .size = SizeRule::kWords};
  p[10] = {.header = HeaderWhatUSeek, .size = SizeRule::kParens, .bold_anchor = true};
  p[11] = {.header = HeaderEuroSeek, .description = DescriptionStart::kAtTableRow};
  p[12] = {.header = HeaderDefault, .description = DescriptionStart::kAtOutline, .catalog_miss_page = true};
  return p;
}();

constexpr unsigned Profiles(std::initializer_list<int> list) {
  unsigned bits = 0;
  for (int p : list) bits |= 1u << p;
  return bits;
}

// The engines' own sites: a link into one of them is never a hit. The
// profile bits say which engines' pages the fragment applies to; `with`,
// when set, must appear in the tag too.
struct HostFragment {
  unsigned profiles;
  const char* fragment;
  const char* with;
};
const HostFragment kHostFragments[] = {
    {Profiles({1}), "classifieds.infoseek.com", nullptr},
    {Profiles({2}), "hotwired.com", nullptr},
    {Profiles({3}), "altavista.digital.com", "/cgi"},
    {Profiles({4}), "docs.yahoo.com", nullptr},
    {Profiles({4}), "search.yahoo.com", nullptr},
    {Profiles({5}), "www.webcrawler.com", nullptr},
    {Profiles({11}), "euroseek.net", nullptr},
    {Profiles({11}), "euroseek.com", nullptr},
    {Profiles({5, 6, 8}), "www.excite.com", nullptr},
    {Profiles({5, 6, 8}), "www.city.net", nullptr},
    {Profiles({5, 6, 8}), "www.mckinley.com", nullptr},
    {Profiles({5, 6, 8}), "excite.com", "?"},
    {Profiles({7, 12}), "mailcity.com", nullptr},
    {Profiles({7, 12}), "bigyellow.com", nullptr},
    {Profiles({7, 12}), "yellowpages.lycos.com", nullptr},
    {Profiles({7, 12}), "companiesonline.com", nullptr},
    {Profiles({7, 12}), "quote.lycos.com", nullptr},
};

bool Contains(std::string_view text, std::string_view what) { return SearchNoCase(text, what, 0) != kNpos; }

// Links that are never hits: mail addresses and the engine's own sites.
bool IsEngineLink(std::string_view tag, int profile) {
  if (Contains(tag, "mailto:")) return true;
  if (profile < 0 || profile > kMaxProfile) return false;
  for (const HostFragment& f : kHostFragments) {
    if ((f.profiles & (1u << profile)) == 0) continue;
    if (!Contains(tag, f.fragment)) continue;
    if (f.with != nullptr && !Contains(tag, f.with)) continue;
    return true;
  }
  return false;
}

// The URL held in a link's tag text ("a href=..." up to its ">"): the
// quoted value, or an unquoted one up to white space. (Taking the first
// quoted text of the tag would give a later attribute's value for
// <a href=x title="y">.)
std::string_view LinkUrl(std::string_view tag) {
  std::size_t eq = tag.find('=');
  if (eq == std::string_view::npos) {
    std::size_t q1 = tag.find('"');
    if (q1 == std::string_view::npos) return {};
    std::size_t q2 = tag.find('"', q1 + 1);
    return tag.substr(q1 + 1, q2 == std::string_view::npos ? std::string_view::npos : q2 - q1 - 1);
  }
  std::string_view value = tag.substr(eq + 1);
  while (!value.empty() && IsSpace(value.front())) value.remove_prefix(1);
  if (!value.empty() && value.front() == '"') {
    value.remove_prefix(1);
    return value.substr(0, value.find('"'));
  }
  return UnquotedValue(value);
}

void RemoveAllNoCase(std::string& s, std::string_view what) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (StartsNoCase(s, i, what)) {
      i += what.size();
      continue;
    }
    out += s[i++];
  }
  s = std::move(out);
}

void TrimTrailingSpace(std::string& s) {
  while (!s.empty() && IsSpace(s.back())) s.pop_back();
}

// ---- The walk over a page's links ----
//
// Each step of the walk: find the next candidate link, read its title,
// find its abstract, read its size, and append the hit.

// Anchor text that makes a link a candidate: plain text, or for some
// profiles text in "<b>" or "<strong>".
bool AnchorIsCandidate(PageText& t, const ProfileRules& rules, std::size_t anchor) {
  if (t.at(anchor) != '<') return true;
  if (rules.bold_or_strong_anchor &&
      (StartsNoCase(t.view(), anchor, "<strong>") || StartsNoCase(t.view(), anchor, "<b>"))) {
    return true;
  }
  return rules.bold_anchor && StartsNoCase(t.view(), anchor, "<b>");
}

// Finding the next candidate link from `p` (for some profiles from the
// next "<hr" first): an "a href" whose address is not a path or a fragment
// of the same site and whose anchor text is a candidate. False when the
// page holds no more; else [tag_start, tag_end) is the tag text ("a
// href=..." up to its ">") and `p` is just past the ">".
bool NextCandidate(PageText& t, const ProfileRules& rules, std::size_t& p, std::size_t& tag_start,
                   std::size_t& tag_end) {
  if (rules.walk_from_rule) {
    std::size_t rule = t.find("<hr", p);
    if (rule != kNpos) p = rule;
  }
  for (;;) {
    std::size_t a = t.find("a href", p);
    if (a == kNpos) return false;
    std::size_t eq = t.find_char('=', a + 6);
    if (eq == kNpos) return false;
    std::size_t q = t.skip_white(eq + 1);
    if (t.at(q) == '"') ++q;
    q = t.skip_white(q);
    if (t.at(q) == '/' || t.at(q) == '#') {
      p = q;
      continue;
    }
    std::size_t gt = t.find_char('>', q);
    if (gt == kNpos) return false;
    std::size_t anchor = t.skip_white(gt + 1);
    if (!AnchorIsCandidate(t, rules, anchor)) {
      p = anchor;
      continue;
    }
    tag_start = a;
    tag_end = gt;
    p = gt + 1;
    return true;
  }
}

// Reading the title: the anchor text after the tag's ">" (at `gt`) up to
// the next tag. Returns where the page goes on after the title.
std::size_t ReadTitle(PageText& t, std::size_t gt, std::string& title) {
  const std::size_t n = t.size();
  std::size_t begin = t.skip_to_text(gt + 1);
  std::size_t end = t.find_char('<', begin);
  if (end == kNpos) end = n > 0 ? n - 1 : 0;
  title = std::string(t.slice(begin, end));
  return end > begin ? end : begin;
}

enum class AbstractPlace {
  kFound,     // at the position returned
  kNone,      // the hit has no abstract (and no size)
  kEndsWalk,  // the page's hits are over
};

// Where the description of a hit starts after its title, by the profile's
// rule; `at` is set when it is kFound.
AbstractPlace FindDescriptionStart(PageText& t, DescriptionStart rule, std::size_t after_title, std::size_t& at) {
  at = after_title;
  std::size_t mark = kNpos;
  switch (rule) {
    case DescriptionStart::kAfterTitle: break;
    case DescriptionStart::kAfterBreak:
      mark = t.find("<BR>", after_title);
      if (mark == kNpos) return AbstractPlace::kNone;
      at = t.skip_white(mark + 4);
      break;
    case DescriptionStart::kAfterAbstract:
      mark = t.find("Abstract:", after_title);
      if (mark != kNpos) at = mark + 9;
      break;
    case DescriptionStart::kAfterSummary:
      mark = t.find("Summary:", after_title);
      if (mark == kNpos) return AbstractPlace::kEndsWalk;
      at = mark + 8;
      break;
    case DescriptionStart::kAtTableRow:
      mark = t.find("<tr>", after_title);
      if (mark != kNpos) at = mark;
      break;
    case DescriptionStart::kAtOutline:
      mark = t.find_exact("Outline:", after_title);
      if (mark == kNpos) break;
      at = mark;
      mark = t.find("<br", mark);
      if (mark != kNpos) at = mark;
      at = t.skip_to_text(at);
      break;
  }
  return AbstractPlace::kFound;
}

// The text segment after a relevance score that ends at `e`: the segment
// after the following tag, and for a Usenet article the two after it too
// (their "<BR>"s removed). `pos` moves past what was read.
std::string DescriptionAfterScore(PageText& t, std::size_t e, std::size_t& pos) {
  std::size_t tag_end = t.find_char('>', e);
  if (tag_end == kNpos) return "";
  std::size_t s0 = t.skip_to_text(tag_end + 1);
  std::size_t e0 = t.text_end(s0);
  pos = e0;
  std::string_view segment = t.slice(s0, e0);
  if (!Contains(segment, "Usenet Article")) return std::string(segment);
  std::size_t s1 = t.skip_to_text(e0);
  std::size_t e1 = t.text_end(s1);
  std::size_t s2 = t.skip_to_text(e1);
  std::size_t e2 = t.text_end(s2);
  std::string description(t.slice(s0, e2));
  RemoveAllNoCase(description, "<BR>");
  pos = e2;
  return description;
}

// Reading the abstract from `d`: one text segment (after a "[...]" prefix
// for some profiles), markup stripped; a relevance score ("87%") is no
// abstract, and one followed by more text gives way to that text. Leading
// blanks, dots and dashes are dropped. Returns where the size is searched.
std::size_t ReadAbstract(PageText& t, const ProfileRules& rules, std::size_t d, std::string& abstract) {
  std::size_t s = t.skip_to_text(d);
  if (rules.bracket_prefix && t.at(s) == '[') {
    std::size_t close = t.find_char(']', s);
    if (close != kNpos) s = t.skip_to_text(close + 1);
  }
  std::size_t e = t.text_end(s);
  if (e - s > kMaxDescription) e = s + kMaxDescription;
  std::string description = StripMarkup(t.slice(s, e));
  TrimTrailingSpace(description);
  std::size_t pos = e;
  if (!description.empty() && IsDigit(description[0]) && description.find('%') != std::string::npos) {
    if (description.find('%') < kScoreWindow) {
      description.clear();  // a relevance score, not a description
      pos = d;
    } else {
      description = DescriptionAfterScore(t, e, pos);
    }
  }
  std::size_t lead = 0;
  while (lead < description.size() &&
         (IsSpace(description[lead]) || description[lead] == '.' || description[lead] == '-')) {
    ++lead;
  }
  abstract = description.substr(lead);
  return pos;
}

// The size readers, one per SizeRule. Each searches from `pos` and moves it
// past the size read; false when the profile drops a hit without a size.

// "... 1234 bytes"
bool SizeBytes(PageText& t, std::size_t& pos, std::string& size) {
  std::size_t bytes = t.find_exact(" bytes", pos);
  if (bytes == kNpos) return true;
  // Back over the digits and spaces before it; a comma between digits
  // ("12,345") is part of the number, one after other text ("3 Jan 98,
  // 2048 bytes") ends it and is skipped.
  std::size_t b = bytes;
  while (b > pos) {
    char c = t.at(b - 1);
    if (IsDigit(c) || c == ' ' || (c == ',' && IsDigit(t.at(b)) && b >= 2 && IsDigit(t.at(b - 2)))) {
      --b;
      continue;
    }
    break;
  }
  b = t.skip_white(b);
  if (t.at(b) == ',') b = t.skip_white(b + 1);
  std::size_t end = b;
  while (end < bytes && !IsSpace(t.at(end))) ++end;
  size = std::string(t.slice(b, end));
  pos = end;
  return true;
}

// " size 2K"
bool SizeWord(PageText& t, std::size_t& pos, std::string& size) {
  std::size_t at = t.find_exact(" size ", pos);
  if (at == kNpos) return false;
  std::size_t b = at + 6;
  std::size_t end = b;
  while (end < t.size() && !IsSpace(t.at(end))) ++end;
  size = std::string(t.slice(b, end));
  pos = end;
  return true;
}

// "...:</b> 12K, 345 words:<": from the last ">" after the link's tag
// (ending at `tag_end`).
bool SizeWords(PageText& t, std::size_t tag_end, std::size_t& pos, std::string& size) {
  std::size_t at = t.find("words:<", pos);
  if (at == kNpos) return false;
  std::size_t open = t.rfind_char('>', at, tag_end);
  std::size_t b = open == kNpos ? pos : open + 1;
  std::size_t end = t.text_end(at);
  size = std::string(t.slice(b, end));
  pos = end;
  return true;
}

// "(12K)"
bool SizeParens(PageText& t, std::size_t& pos, std::string& size) {
  std::size_t open = t.find_char('(', pos);
  if (open == kNpos) return false;
  std::size_t close = t.find_char(')', open);
  if (close != kNpos) {
    size = std::string(t.slice(open + 1, close));
    pos = close + 1;
  }
  return true;
}

// "(Size 5K)"
bool SizeParen(PageText& t, std::size_t& pos, std::string& size) {
  std::size_t at = t.find_exact("(Size", pos);
  if (at == kNpos) return false;
  std::size_t b = t.skip_white(at + 5);
  std::size_t close = t.find_char(')', b);
  std::size_t end = close == kNpos ? t.size() : close;
  size = std::string(t.slice(b, end));
  pos = end;
  return true;
}

// Reading the size after the abstract, by the profile's rule. False when
// the hit is dropped for want of one.
bool ReadSize(PageText& t, SizeRule rule, std::size_t tag_end, std::size_t& pos, std::string& size) {
  switch (rule) {
    case SizeRule::kNone: return true;
    case SizeRule::kBytes: return SizeBytes(t, pos, size);
    case SizeRule::kSizeWord: return SizeWord(t, pos, size);
    case SizeRule::kWords: return SizeWords(t, tag_end, pos, size);
    case SizeRule::kParens: return SizeParens(t, pos, size);
    case SizeRule::kSizeParen: return SizeParen(t, pos, size);
  }
  return true;
}

// Walks the links of the page from `p`, appending each hit.
void WalkLinks(PageText& t, const ProfileRules& rules, const ResultJob& job, std::size_t p, ResultList& results) {
  std::size_t tag_start = 0;
  std::size_t tag_end = 0;
  while (NextCandidate(t, rules, p, tag_start, tag_end)) {
    std::string_view tag = t.slice(tag_start, tag_end);
    if (IsEngineLink(tag, job.profile)) continue;
    ResultRecord hit;
    hit.url = std::string(LinkUrl(tag));
    const std::size_t after_title = ReadTitle(t, tag_end, hit.title);
    std::size_t d = after_title;
    switch (FindDescriptionStart(t, rules.description, after_title, d)) {
      case AbstractPlace::kFound: break;
      case AbstractPlace::kNone:
        AppendHit(results, job, std::move(hit));
        p = after_title;
        continue;
      case AbstractPlace::kEndsWalk: return;
    }
    std::size_t pos = ReadAbstract(t, rules, d, hit.abstract);
    if (ReadSize(t, rules.size, tag_end, pos, hit.size)) AppendHit(results, job, std::move(hit));
    if (pos > p) p = pos;
  }
}

void RemoveExact(std::string& text, std::string_view what) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, what.size(), what) == 0) {
      i += what.size();
      continue;
    }
    text[out++] = text[i++];
  }
  text.resize(out);
}

}  // namespace

PageOutcome ParsePage(const ResultJob& job, std::string& text, ResultList& results, ProfileCounters& totals,
                      std::string_view maker_domain) {
  if (!maker_domain.empty() && SearchNoCase(job.url, maker_domain, 0) != kNpos &&
      SearchNoCase(job.url, "cgi", 0) != kNpos) {
    return PageOutcome::kNewsReply;
  }
  const bool known = job.profile >= 1 && job.profile <= kMaxProfile;
  const ProfileRules rules = known ? kProfiles[job.profile] : ProfileRules{};
  if (rules.strip_bold) {
    RemoveExact(text, "<b>");
    RemoveExact(text, "</b>");
  }
  PageText page(text);

  Header header;
  if (rules.header != nullptr) {
    rules.header(page, job, header);
    long& total = totals[job.profile];
    if (header.total > 0 && total > LONG_MAX - header.total) {
      total = LONG_MAX;
    } else {
      total += header.total;
    }
  }
  if (rules.catalog_miss_page && page.find("were not found in the 'lycos' catalog", 0) != kNpos) {
    return PageOutcome::kParsed;
  }
  std::string next = header.next_page;
  if (next.empty() && rules.next_page_is_job_url) next = job.url;
  AppendMarker(results, job, std::move(next));

  WalkLinks(page, rules, job, header.scan_start, results);
  return PageOutcome::kParsed;
}

PageSummary SummarizePage(std::string text, int profile, std::string_view domain, std::string_view home_page,
                          std::string_view url) {
  ResultJob job;
  job.profile = profile;
  job.domain = std::string(domain);
  job.home_page = std::string(home_page);
  job.url = url.empty() ? std::string(kUnknownPageUrl) : std::string(url);
  ResultList list;
  ProfileCounters totals{};
  ParsePage(job, text, list, totals);

  PageSummary summary;
  if (profile >= 0 && profile < kProfileSlots) summary.total = totals[profile];
  for (ResultRecord& r : list.records) {
    if (r.is_marker()) {
      if (summary.next_page.empty()) summary.next_page = r.url;
      continue;
    }
    if (r.outside_domain()) {
      ++summary.outside_domain;
      continue;
    }
    summary.hits.push_back(std::move(r));
  }
  return summary;
}

namespace {
// A field on one line of the summary: tabs and line breaks become spaces.
std::string TabsAndBreaksAsSpaces(std::string_view field) {
  std::string out(field);
  for (char& c : out) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return out;
}
}  // namespace

std::string FormatPageSummary(const PageSummary& summary, bool domain_given) {
  std::string out = "Total: " + std::to_string(summary.total) + "\n";
  out += "Next: " + TabsAndBreaksAsSpaces(summary.next_page) + "\n";
  if (domain_given) out += "Outside domain: " + std::to_string(summary.outside_domain) + "\n";
  for (const ResultRecord& r : summary.hits) {
    out += TabsAndBreaksAsSpaces(r.title) + "\t" + TabsAndBreaksAsSpaces(r.url) + "\t" + TabsAndBreaksAsSpaces(r.size) +
           "\t" + TabsAndBreaksAsSpaces(r.abstract) + "\n";
  }
  return out;
}

}  // namespace queryhound
