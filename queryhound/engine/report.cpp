#include "queryhound/engine/report.h"
#include "queryhound/engine/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <utility>

namespace queryhound {

namespace {

// The column headings of a section; "Size:" starts in visible column 62
// and the third heading in column 76.
constexpr const char* kHeadingUrl =
    "<PRE><b>URL:                                                          Size:         Title:                   "
    "               </b></PRE>";
constexpr const char* kHeadingSite =
    "<PRE><b>Site:                                                         Size:         Title:                   "
    "               </b></PRE>";
constexpr const char* kHeadingOther =
    "<PRE><b>Title:                                                        Size:         URL:                     "
    "               </b></PRE>";

// A row's first column: the text, "</a>" and spaces, this many bytes.
constexpr std::size_t kFirstColumnBytes = kReportColumnWidth + 4;
constexpr std::size_t kSizeColumnWidth = 13;
// A query word is marked with at most this many characters of it.
constexpr std::size_t kBoldWordLength = 100;

constexpr const char* kIndexCell = "<td width=150 bgcolor=lightpink>";
constexpr const char* kIndexEmptyCell = "<td width=150 bgcolor=lightpink>&nbsp; </td>";
constexpr const char* kIndexSummaryCell =
    "<td width=150 bgcolor=lightpink><a href=\"#summary\">&nbsp;Engine Summary</a></td>";
constexpr const char* kIndexEnd = "</table></center><br><br>";

// The kinds of search in the two orders the body uses.
constexpr unsigned kDomainOrder[] = {SITE, URL, LINK, TITLE, USENET, WEB};
constexpr unsigned kPlainOrder[] = {SITE, URL, LINK, USENET, TITLE, WEB};

void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '<') {
      out += "&lt;";
    } else {
      out += c;
    }
  }
}

// Whether a hit's address may become a link of the report, which opens in
// the user's browser: http and https addresses and relative ones do;
// "javascript:", "data:", "file:" and any other scheme are written as
// plain text. The browser drops leading blanks and every tab and line
// break of an address, and decodes entities ("&#58;" is ":"), so the test
// does the same dropping and refuses an "&" ahead of the first "/", "?" or
// "#" of an address that is not plainly http.
bool IsLinkable(std::string_view url) {
  std::string plain;
  for (char c : url) {
    if (plain.empty() && static_cast<unsigned char>(c) <= ' ') continue;
    if (c != '\t' && c != '\r' && c != '\n') plain += c;
  }
  auto starts = [&plain](std::string_view prefix) {
    if (plain.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(plain[i])) != prefix[i]) return false;
    }
    return true;
  };
  if (starts("http://") || starts("https://")) return true;
  std::size_t scheme_end = plain.find_first_of(":&/?#");
  return scheme_end == std::string::npos || (plain[scheme_end] != ':' && plain[scheme_end] != '&');
}

// A URL inside href="...": a double quote of the page would end the
// attribute, so it is written as "%22" (and "<", ">" as "%3C", "%3E",
// which no address holds as such).
std::string AttributeUrl(std::string_view url) {
  std::string out;
  out.reserve(url.size());
  for (char c : url) {
    if (c == '"') {
      out += "%22";
    } else if (c == '<') {
      out += "%3C";
    } else if (c == '>') {
      out += "%3E";
    } else {
      out += c;
    }
  }
  return out;
}

struct BoldWord {
  std::string search;       // as typed, compared case-insensitively
  std::string replacement;  // "<b>word</b>"
  unsigned char first;      // first byte of search, lower case
};

std::vector<BoldWord> QueryWords(std::string_view query) {
  std::vector<BoldWord> words;
  std::size_t i = 0;
  while (i <= query.size()) {
    std::size_t space = query.find(' ', i);
    std::string_view piece = query.substr(i, space == std::string_view::npos ? std::string_view::npos : space - i);
    i = space == std::string_view::npos ? query.size() + 1 : space + 1;
    std::size_t lead = 0;
    while (lead < piece.size() && (IsSpace(piece[lead]) || piece[lead] == '"' || piece[lead] == '*' ||
                                   piece[lead] == '+' || piece[lead] == '-')) {
      ++lead;
    }
    piece.remove_prefix(lead);
    if (piece.size() > kBoldWordLength) piece = piece.substr(0, kBoldWordLength);
    // A word holding "*" is a wildcard: the page never holds it as typed.
    if (piece.empty() || piece.find('*') != std::string_view::npos) continue;
    std::string word;
    for (std::size_t k = 0; k < piece.size();) {
      bool operator_removed = false;
      for (std::string_view op : {"link:", "url:", "host:", "site:", "title:"}) {
        if (StartsNoCase(piece, k, op)) {
          k += op.size();
          operator_removed = true;
          break;
        }
      }
      if (operator_removed) continue;
      if (piece[k] != '"') word += piece[k];
      ++k;
    }
    // Nothing left to show ("site:" alone): the page text stays as it is.
    if (word.empty()) continue;
    std::string replacement = "<b>";
    AppendEscaped(replacement, word);
    replacement += "</b>";
    words.push_back(BoldWord{std::string(piece), std::move(replacement), Lower(piece[0])});
  }
  return words;
}

std::string MarkWords(std::string_view column, const std::vector<BoldWord>& words) {
  std::string out;
  out.reserve(column.size() + 16);
  for (std::size_t i = 0; i < column.size();) {
    bool marked = false;
    const unsigned char c = Lower(column[i]);
    for (const BoldWord& w : words) {
      if (w.first == c && StartsNoCase(column, i, w.search)) {
        out += w.replacement;
        i += w.search.size();
        marked = true;
        break;
      }
    }
    if (marked) continue;
    if (column[i] == '<') {
      out += "&lt;";
    } else {
      out += column[i];
    }
    ++i;
  }
  return out;
}

// Bytes a streamed report collects before it hands them on.
constexpr std::size_t kStreamPiece = 64 * 1024;

class ReportBuilder {
 public:
  // Without a sink the whole report collects in the text Build returns;
  // with one it goes out in pieces and Build returns nothing.
  ReportBuilder(ReportInput& in, const ReportSink* sink)
      : in_(in), s_(in.settings), records_(in.results.records), sink_(sink) {}

  std::string Build() {
    Reset();
    if (sink_) {
      out_.reserve(2 * kStreamPiece);
    } else {
      // Rows take about their texts and 100 bytes of markup and padding.
      std::size_t estimate = 16384;
      for (const ResultRecord& r : records_) estimate += r.title.size() + 2 * r.url.size() + r.abstract.size() + 100;
      out_.reserve(estimate);
    }
    Head();
    Block(1);
    out_ += "<ul>";
    out_ += "</center>";
    Index();
    Body();
    out_ += "<hr><HR><br><br>\n";
    Summary();
    Block(3);
    out_ += "</BODY>\n";
    out_ += "</HTML>\n";
    if (sink_) {
      Flush();
      return {};
    }
    return std::move(out_);
  }

 private:
  void Reset() {
    in_.displayed.fill(0);
    rows_ = 0;
    for (DomainRecord& d : in_.domains) d.listed = 0;
    dups_.clear();
    words_ = s_.bold ? QueryWords(s_.query) : std::vector<BoldWord>{};
    any_results_ = false;
    for (std::size_t k = 0; k < records_.size(); ++k) {
      ResultRecord& r = records_[k];
      r.flags &= ~static_cast<unsigned>(kJobHandled);
      if (!r.title.empty()) any_results_ = true;
      if (r.profile >= 1 && r.profile <= kMaxProfile) by_profile_[r.profile].push_back(k);
      if (r.title.empty() && !r.url.empty()) markers_.push_back(k);
    }
  }

  void Block(int k) {
    if (in_.blocks) in_.blocks(out_, k);
  }

  const EngineRecord* Engine(int profile) const { return FindEngineByProfile(in_.engines, profile); }
  bool Selected(int profile) const {
    const EngineRecord* e = Engine(profile);
    return e != nullptr && e->selected;
  }
  std::string Name(int profile) const {
    const EngineRecord* e = Engine(profile);
    return e != nullptr ? e->name : std::string();
  }
  bool Ticked(unsigned type) const { return (s_.types & type) != 0; }

  void Head() {
    out_ += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">\n";
    out_ += "<HTML>\n";
    out_ += "<HEAD>\n";
    out_ += std::string("<TITLE>") + kProductName + " - Search Report</TITLE>\n";
    out_ += std::string("<META NAME=\"GENERATOR\" CONTENT=\"") + kProductName + " " + kProductVersion + "\">\n";
    out_ += "</HEAD>\n";
    out_ += std::string("<BODY TEXT=\"#000000\" BGCOLOR=\"#FFFFFF\" LINK=\"") +
            (s_.titles_only ? "#000000" : "#B00000") + "\" VLINK=\"#800080\" ALINK=\"#FFFF00\">\n";
    Block(0);
  }

  // ---- Index ----

  void Index() {
    out_ += "<font size=+1><center><b>Index</b></font><br>";
    out_ += "<table border=0><tr>";
    if (s_.sort == kSortGroup) {
      struct Cell {
        unsigned type;
        const char* anchor;
        const char* text;
      };
      static const Cell kCells[] = {
          {WEB, "web", "Web Page Search"}, {SITE, "site", "Site Name Search"},   {LINK, "link", "External Link Search"},
          {URL, "url", "URL Search"},      {TITLE, "title", "URL Title Search"}, {USENET, "usenet", "Usenet Search"},
      };
      int cells = 0;
      auto count_cell = [&] {
        if (++cells % 4 == 0) out_ += "</tr>";
      };
      for (const Cell& c : kCells) {
        if (!Ticked(c.type)) continue;
        out_ += std::string(kIndexCell) + "<a href=\"#" + c.anchor + "\">&nbsp;" + c.text + "</a></td>";
        count_cell();
      }
      out_ += kIndexSummaryCell;
      count_cell();
      if (cells % 4 != 0) {
        for (int k = cells % 4; k < 4; ++k) out_ += kIndexEmptyCell;
        out_ += "</tr>";
      }
      out_ += kIndexEnd;
      return;
    }

    std::vector<std::string> cells;
    if (s_.sort == kSortByDomain && any_results_ && in_.domain_restricted) {
      for (const DomainRecord& d : in_.domains) {
        if (!d.selected) continue;
        cells.push_back(std::string(kIndexCell) + "<a href=\"#" + d.code + "\">&nbsp;" + d.name + " (" + d.code +
                        ")</a></td>");
      }
    } else {
      for (const EngineRecord& e : in_.engines) {
        if (!e.selected) continue;
        cells.push_back(std::string(kIndexCell) + "<a href=\"#e" + std::to_string(e.profile) + "\">&nbsp;" + e.name +
                        "</a></td>");
      }
    }
    int in_row = 0;
    for (const std::string& cell : cells) {
      if (in_row == 0) out_ += "<tr>";
      out_ += cell;
      if (++in_row == 4) {
        out_ += "</tr>";
        in_row = 0;
      }
    }
    // The summary cell ends the list. A row it fills is closed; otherwise,
    // with n cells in the last row (the summary's included), 3 - n empty
    // cells follow before the row is closed.
    out_ += kIndexSummaryCell;
    const int last_row = in_row + 1;
    for (int k = last_row; k < 3; ++k) out_ += kIndexEmptyCell;
    out_ += "</tr>";
    out_ += kIndexEnd;
  }

  // ---- Body ----

  void Body() {
    if (s_.sort == kSortByDomain && any_results_) {
      DomainSections(0);
      return;
    }
    for (int profile = 1; profile <= kMaxProfile; ++profile) {
      if (Selected(profile)) EngineBody(profile);
    }
  }

  // One engine's part of the body: its banner, then its sections, by
  // domain when the run was restricted to domains.
  void EngineBody(int profile) {
    out_ += "<a name=\"e" + std::to_string(profile) + "\"></a>";
    out_ += "</ul><table bgcolor=\"000090\"><tr><td width=180><b><font color=\"FFFF00\">&nbsp;&nbsp;" + Name(profile) +
            "</font></td>";
    out_ += "</tr></table><ul>";
    for (DomainRecord& d : in_.domains) d.listed = 0;  // headers once per engine
    if (any_results_ && in_.domain_restricted) {
      DomainSections(profile);
    } else {
      for (unsigned type : kPlainOrder) {
        if (Ticked(type)) Section(std::string(), profile, type);
      }
    }
    out_ += "</font>\n<br>";
  }

  // Each selected domain's header and sections, for engine `engine` (0:
  // one pass per selected engine).
  void DomainSections(int engine) {
    for (const DomainRecord& d : in_.domains) {
      if (!d.selected) continue;
      DomainHeader(d.code);
      for (unsigned type : kDomainOrder) {
        if (Ticked(type)) Section(d.code, engine, type);
      }
    }
  }

  void DomainHeader(const std::string& code) {
    for (DomainRecord& d : in_.domains) {
      if (d.code != code) continue;
      if (d.listed > 0) return;
      d.listed = 1;
      out_ += "<a name=\"" + code + "\"></a>";
      out_ +=
          "</ul>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<table cellpadding=2 cellspacing=6 border=0><tr><td width=240 "
          "bgcolor=\"FFFF00\">";
      out_ += "<b>&nbsp;&nbsp; " + d.name + " (" + code + ") </b>";
      out_ += "</td></tr></table><br><ul>";
      return;
    }
  }

  static std::string Banner(const char* text) {
    return std::string("</ul><table border=0><tr><td width=180 bgcolor=lightpink>&nbsp;&nbsp;") + text +
           "</td></tr></table><ul><br>\n";
  }

  void SectionHead(unsigned type) {
    switch (type) {
      case WEB:
        out_ += "<a name=\"web\"></a>";
        if ((s_.types & ~static_cast<unsigned>(WEB) & kAllSearchTypes) != 0) out_ += Banner("Web Page Search");
        break;
      case SITE: out_ += "<a name=\"site\"></a>" + Banner("SITE Name Search"); break;
      case LINK: out_ += "<a name=\"link\"></a>" + Banner("External Links Search"); break;
      case URL: out_ += "<a name=\"url\"></a>" + Banner("URL Search"); break;
      case TITLE: out_ += "<a name=\"title\"></a>" + Banner("URL Title Search"); break;
      case USENET: out_ += "<a name=\"usenet\"></a>" + Banner("Usenet Search"); break;
    }
    out_ += "<ul>";
    out_ += "<TABLE BORDER=0>";
    out_ += "<tr><td bgcolor=lightblue>";
    out_ += type == URL ? kHeadingUrl : type == SITE ? kHeadingSite : kHeadingOther;
    out_ += "</td></tr>";
    out_ += "</table>";
    if (s_.titles_only) out_ += "<table>";
  }

  void ErrorLines(const ResultRecord& r) {
    struct Line {
      unsigned flag;
      const char* text;
    };
    static const Line kLines[] = {
        {kJobConnectFailed, ": Connect to Search Engine Host Failed. Please try again later."},
        {kJobTimedOut, ": Connect Timeout Error. Please try again later."},
        {kJobUnreachable, ": Search Engine Host could not be reached. Please try again later."},
        {kJobError, ": Error connecting to Search Engine Host. Please try again later."},
    };
    for (const Line& l : kLines) {
      if ((r.flags & l.flag) == 0) continue;
      out_ += "<font color=\"FF0000\">" + Name(r.profile) + l.text + "</font><br>\n";
    }
  }

  void Row(const ResultRecord& r, unsigned type, int shade) {
    if (s_.titles_only) {
      out_ += "<tr>";
      out_ += shade % 2 == 0 ? "<td>" : "<td bgcolor=\"E0E0E0\">";
    } else {
      out_ += "<td>";
    }
    const bool url_first = type == SITE || type == URL;
    std::string_view first = url_first ? r.url : r.title;
    std::string_view third = url_first ? r.title : r.url;
    const bool link = IsLinkable(r.url);
    out_ += link ? "<PRE><a href=\"" + AttributeUrl(r.url) + "\">" : std::string("<PRE>");

    std::string_view shown = first.substr(0, kReportColumnWidth);
    out_ += MarkWords(shown, words_);
    if (link) out_ += "</a>";
    // The same visible width with or without the link's closing tag.
    out_.append(kFirstColumnBytes - shown.size() - 4, ' ');
    out_ += "  ";
    std::string_view size = r.size.empty() ? std::string_view("n/a") : std::string_view(r.size);
    AppendEscaped(out_, size);
    if (size.size() < kSizeColumnWidth) out_.append(kSizeColumnWidth - size.size(), ' ');
    out_ += ' ';
    out_ += MarkWords(third.substr(0, kReportTextLimit), words_);
    out_ += '\n';

    if (r.profile >= 0 && r.profile <= kMaxProfile) ++in_.displayed[r.profile];
    if (s_.titles_only) {
      out_ += "</td></tr>";
    } else {
      out_ += "</PRE><ul>" + MarkWords(std::string_view(r.abstract).substr(0, kReportTextLimit), words_) + "</ul>\n\n";
    }
    if (++rows_ > in_.block_frequency) {
      rows_ = 0;
      Block(2);
    }
    if (sink_ && out_.size() >= kStreamPiece) Flush();
  }

  void Flush() {
    (*sink_)(out_);
    out_.clear();
  }

  void FurtherResults(unsigned type, int pass_engine, const std::string& last_domain) {
    out_ += "<center><font color=red><b>";
    for (const EngineRecord& e : in_.engines) {
      if (s_.sort != kSortGroup && e.profile != pass_engine) continue;
      for (std::size_t k : markers_) {
        const ResultRecord& m = records_[k];
        if (m.profile != e.profile || (m.type & type) == 0) continue;
        if (!m.domain.empty() && !last_domain.empty() && m.domain != last_domain) continue;
        std::string url = m.url;
        if (e.profile == 2) {
          for (std::size_t at = url.find("act.search"); at != std::string::npos; at = url.find("act.search", at + 8)) {
            url.replace(at, 10, "act.next");
          }
        }
        if (!IsLinkable(url)) break;  // a next page only a browser script could follow: no link
        out_ += "&nbsp;<a href=\"" + AttributeUrl(url) + "\"><img src=\"" + std::to_string(e.profile) +
                ".gif\" border=0></a>";
        break;
      }
    }
    out_ += "</font></b></center><br>\n";
  }

  // One section: the records of kind `type` for domain `domain` ("" any)
  // and engine `engine` (0: one pass per selected engine).
  void Section(const std::string& domain, int engine, unsigned type) {
    if (engine != 0) {
      const EngineRecord* e = Engine(engine);
      if (e != nullptr && (e->rules & type) == 0 && type != WEB) return;
    }
    SectionState state;
    bool first_pass = true;
    for (int i = 1; i <= kMaxProfile; ++i) {
      if (!Selected(i)) continue;
      const int pass_engine = s_.sort == kSortByDomain ? i : engine;
      // With one engine for every pass, the first pass takes all there is.
      const bool can_take = s_.sort == kSortByDomain || first_pass;
      first_pass = false;
      long pass_rows = 0;
      std::string last_domain;
      if (can_take && pass_engine >= 1 && pass_engine <= kMaxProfile) {
        pass_rows = SectionPass(domain, type, i, pass_engine, state, last_domain);
      }
      if (state.started && s_.titles_only) out_ += "</table>\n";
      if (pass_rows > 0) FurtherResults(type, pass_engine, last_domain);
    }
    if (state.started) out_ += "</ul>\n";
  }

  // What the passes of one section share.
  struct SectionState {
    bool started = false;  // the section's head is written
    int shade = 0;         // rows so far, for the alternating shade
  };

  // A record not yet written that belongs in the section.
  bool InSection(const ResultRecord& r, const std::string& domain, unsigned type) const {
    if ((r.flags & kJobHandled) != 0) return false;
    if (!domain.empty() && !DomainMatch(r.url, domain)) return false;
    return type == WEB || (r.type & type) != 0;
  }

  // The engine banner inside a section sorted by domain.
  void SectionEngineHead(int profile) {
    if (s_.titles_only) out_ += "</table>";
    out_ += "</ul><a name=\"e" + std::to_string(profile) + "\"></a>&nbsp;<ul>\n";
    out_ += "<table bgcolor=\"000090\"><tr><td width=180><b><font color=\"FFFF00\">&nbsp;&nbsp;" + Name(profile) +
            "</font></td>";
    out_ += "</tr></table>";
    if (s_.titles_only) out_ += "<table>";
  }

  // One pass of a section (pass `profile`) over engine `pass_engine`'s
  // records: each that belongs is written once, a failure marker as its
  // error lines, a duplicate not at all when duplicates are off. Returns
  // the rows written; `last_domain` is the last row's domain.
  long SectionPass(const std::string& domain, unsigned type, int profile, int pass_engine, SectionState& state,
                   std::string& last_domain) {
    bool engine_head = false;
    long rows = 0;
    for (std::size_t k : by_profile_[pass_engine]) {
      ResultRecord& r = records_[k];
      if (!InSection(r, domain, type)) continue;
      if (!state.started) {
        SectionHead(type);
        state.started = true;
      }
      if (s_.sort == kSortByDomain && !engine_head) {
        engine_head = true;
        SectionEngineHead(profile);
      }
      r.flags |= kJobHandled;
      if (r.is_marker()) {
        ErrorLines(r);
        continue;
      }
      if (s_.no_duplicates && !dups_.insert(r.url)) continue;
      Row(r, type, state.shade++);
      ++rows;
      last_domain = r.domain;
    }
    return rows;
  }

  // ---- Summary ----

  void Summary() {
    out_ += "<a name=\"summary\">&nbsp;</a>\n";
    out_ += "<br><br><center><table bgcolor=\"900000\" cellspacing=6 cellpadding=6><tr><td width=180>";
    out_ += "<b><font color=\"FFFF00\"><center>Search Engine Summary</center></font></b></td></tr></table><br><br>";
    out_ += "<table bgcolor=\"000090\">";
    out_ +=
        "<tr><td bgcolor=\"FFFFE8\"><i>Search Engine:</i></td><td bgcolor=\"FFFFE8\"><i>Total Hits:</i></td><td "
        "bgcolor=\"FFFFE8\"><i>Displayed Hits:</i></td></tr>";
    int n = 0;
    for (const EngineRecord& e : in_.engines) {
      ++n;
      const long total = n <= kMaxProfile ? in_.totals[n] : 0;
      const long shown = n <= kMaxProfile ? in_.displayed[n] : 0;
      out_ += "<tr><td width=180><b><font color=\"FFFF00\">&nbsp;&nbsp;" + e.name + "</font></td>";
      if (e.selected) {
        out_ += "<td width=150><b><font color=\"FFFF00\">&nbsp;&nbsp;" + std::to_string(std::max(total, shown));
        if ((n == 6 || n == 8 || n == 10) && total != 0) out_ += "+";
        out_ += "</font></td>";
      } else {
        out_ += "<td width=150><b><font color=\"FFFF00\">&nbsp;&nbsp;Not Searched</font></td>";
      }
      out_ += "<td width=150><b><font color=\"FFFF00\">&nbsp;&nbsp;" + std::to_string(shown) + "</font></td>";
      out_ += "</tr>";
    }
    out_ += "</table></center>";
  }

  ReportInput& in_;
  const ReportSettings& s_;
  std::vector<ResultRecord>& records_;
  const ReportSink* sink_;
  std::string out_;
  long rows_ = 0;
  bool any_results_ = false;
  UrlSet dups_;
  std::vector<BoldWord> words_;
  std::array<std::vector<std::size_t>, kProfileSlots> by_profile_;
  std::vector<std::size_t> markers_;  // title-less records with a URL
};

}  // namespace

std::string MarkQueryWords(std::string_view column, std::string_view query, bool bold) {
  return MarkWords(column, bold ? QueryWords(query) : std::vector<BoldWord>{});
}

std::string BuildReport(ReportInput& input) { return ReportBuilder(input, nullptr).Build(); }

void StreamReport(ReportInput& input, const ReportSink& sink) { ReportBuilder(input, &sink).Build(); }

bool WriteReport(const std::string& path, ReportInput& input, const MessageFn& message) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    if (message) message("Unable to open file 'report.htm'", "Error");
    return false;
  }
  bool written = true;
  StreamReport(input, [&](std::string_view piece) {
    written = std::fwrite(piece.data(), 1, piece.size(), f) == piece.size() && written;
  });
  written = std::fclose(f) == 0 && written;
  return written;
}

// ---- UrlSet ----

int UrlSet::add_node(std::string_view fragment, int continuation, bool terminal) {
  nodes_.push_back(Node{-1, continuation, fragment[0], terminal});
  fragments_.emplace_back(fragment);
  return static_cast<int>(nodes_.size() - 1);
}

bool UrlSet::insert(std::string_view url) {
  if (url.empty()) {
    bool fresh = !has_empty_;
    has_empty_ = true;
    return fresh;
  }
  if (nodes_.empty()) {
    add_node(url, -1, true);
    return true;
  }
  int chain = 0;  // first node of the alternatives at this level
  std::size_t pos = 0;
  for (;;) {
    // The alternative whose fragment starts with the next character.
    int node = chain;
    int last = -1;
    while (node != -1 && nodes_[static_cast<std::size_t>(node)].first != url[pos]) {
      last = node;
      node = nodes_[static_cast<std::size_t>(node)].alternative;
    }
    if (node == -1) {
      int added = add_node(url.substr(pos), -1, true);
      nodes_[static_cast<std::size_t>(last)].alternative = added;
      return true;
    }
    const std::size_t at = static_cast<std::size_t>(node);
    std::size_t common = 1;
    {
      const std::string& frag = fragments_[at];
      while (common < frag.size() && pos + common < url.size() && frag[common] == url[pos + common]) ++common;
    }
    if (common < fragments_[at].size()) {
      // The new URL leaves this fragment: split it.
      std::string tail = fragments_[at].substr(common);
      int added = add_node(tail, nodes_[at].continuation, nodes_[at].terminal);
      fragments_[at].resize(common);
      nodes_[at].continuation = added;
      nodes_[at].terminal = false;
    }
    pos += common;
    if (pos == url.size()) {
      bool fresh = !nodes_[at].terminal;
      nodes_[at].terminal = true;
      return fresh;
    }
    if (nodes_[at].continuation == -1) {
      int added = add_node(url.substr(pos), -1, true);
      nodes_[at].continuation = added;
      return true;
    }
    chain = nodes_[at].continuation;
  }
}

bool UrlSet::contains(std::string_view url) const {
  if (url.empty()) return has_empty_;
  if (nodes_.empty()) return false;
  int chain = 0;
  std::size_t pos = 0;
  for (;;) {
    int node = chain;
    while (node != -1 && nodes_[static_cast<std::size_t>(node)].first != url[pos]) {
      node = nodes_[static_cast<std::size_t>(node)].alternative;
    }
    if (node == -1) return false;
    const std::size_t at = static_cast<std::size_t>(node);
    const std::string& frag = fragments_[at];
    if (url.size() - pos < frag.size() || url.compare(pos, frag.size(), frag) != 0) return false;
    pos += frag.size();
    if (pos == url.size()) return nodes_[at].terminal;
    if (nodes_[at].continuation == -1) return false;
    chain = nodes_[at].continuation;
  }
}

}  // namespace queryhound
