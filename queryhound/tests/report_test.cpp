/*
 * These tests build hunt reports from hand-made runs. HuntRun holds four engines, three domains,
 * the result list and the settings, adds records through AppendResult and AppendMarker, and hands
 * everything to BuildReport through a ReportInput. BuildReport writes the HTML page and also
 * updates the displayed counters and the records' handled flags. Some tests compare whole reports
 * with stored files, and others check pieces by substring. WriteReport and StreamReport must give
 * the same text as BuildReport, and UrlSet, the prefix tree of URLs, is tested on its own.
 */
#include "queryhound/engine/report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace queryhound {
namespace {

// A small run: engines 1..4 ("Infoseek", "HotBot", "AltaVista", "Yahoo"),
// the domains uk, de and fr, and records added by hand.
struct HuntRun {
  EngineList engines;
  DomainList domains;
  ResultList results;
  ProfileCounters totals{};
  ProfileCounters displayed{};
  // When true, domain sorting uses the selected domains' sections and index cells; when false,
  // by-domain sorting falls back to engine cells.
  bool domain_restricted = false;
  ReportSettings settings;
  // Each inserted block is recorded with its number and the report's length at the moment of
  // insertion.
  std::vector<std::pair<int, std::size_t>> blocks;  // (block, offset in report)

  HuntRun() {
    const char* names[] = {"Infoseek", "HotBot", "AltaVista", "Yahoo"};
    for (int i = 0; i < 4; ++i) {
      EngineRecord e;
      e.name = names[i];
      e.profile = i + 1;
      e.selected = true;
      engines.push_back(e);
    }
    // Only HotBot gets a SITE rule, so later tests can contrast an engine with a SITE section
    // against one without.
    engines[1].rules = SITE;
    for (auto [code, name] : {std::pair{"uk", "United Kingdom"}, {"de", "Germany"}, {"fr", "France"}}) {
      DomainRecord d;
      d.code = code;
      d.name = name;
      domains.push_back(d);
    }
    // The defaults are WEB only, full rows with abstracts, no bold marking, and repeated URLs
    // dropped.
    settings.types = WEB;
    settings.titles_only = false;
    settings.bold = false;
    settings.no_duplicates = true;
  }

  // The domain goes on the job, not the record. Which domain section a hit lands in comes from the
  // job, not from its URL.
  void hit(int profile, unsigned type, const std::string& title, const std::string& url, const std::string& size = "",
           const std::string& abstract = "", const std::string& domain = "") {
    ResultJob job;
    job.profile = profile;
    job.type = type;
    job.domain = domain;
    ResultRecord r;
    r.title = title;
    r.url = url;
    r.size = size;
    r.abstract = abstract;
    AppendResult(results, job, r);
  }
  // A marker has a URL but no title or abstract. It carries failure flags, or, when it has a URL,
  // a further-results link.
  void marker(int profile, unsigned type, const std::string& url, unsigned flags = 0, const std::string& domain = "") {
    ResultJob job;
    job.profile = profile;
    job.type = type;
    job.flags = flags;
    job.domain = domain;
    AppendMarker(results, job, url);
  }

  // The report; with a block frequency the blocks are written as
  // "[block k]" and their places recorded.
  std::string report(long frequency = 0) {
    // ReportInput is rebuilt on each call, so settings changed between calls apply to the next
    // report.
    ReportInput in{results, engines, domains, domain_restricted, totals, displayed, settings};
    if (frequency > 0) {
      in.block_frequency = frequency;
      in.blocks = [this](std::string& out, int k) {
        // out holds the report so far, so its size is the block's offset.
        blocks.emplace_back(k, out.size());
        out += "[block " + std::to_string(k) + "]";
      };
    }
    return BuildReport(in);
  }
};

// The expected files sit next to this source file, found through __FILE__, so they do not depend
// on the working directory.
std::filesystem::path ExpectedDir() { return std::filesystem::path(__FILE__).parent_path() / "report_expected"; }

// Whole reports compared byte for byte. QUERYHOUND_WRITE_REPORTS=1 writes
// the expected files instead (review them before keeping them).
void ExpectReport(const std::string& text, const std::string& name) {
  std::filesystem::path path = ExpectedDir() / name;
  // Any value of the variable, even an empty one, switches to writing. The test then checks
  // nothing.
  if (std::getenv("QUERYHOUND_WRITE_REPORTS") != nullptr) {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << path;
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(text, expected.str()) << name;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search restarts one character after each find, so overlapping occurrences are counted as
  // well.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The lines of a report that are hit rows (they end the <PRE> row).
std::vector<std::string> RowLines(const std::string& report) {
  std::vector<std::string> rows;
  std::istringstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t at = line.find("<PRE><a href=");
    if (at != std::string::npos) rows.push_back(line.substr(at));
  }
  return rows;
}

// The visible text of a row: tags dropped, "&lt;" one character.
std::string Visible(const std::string& row) {
  std::string out;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (row[i] == '<') {
      // A "<" with no closing ">" drops the rest of the row.
      i = row.find('>', i);
      if (i == std::string::npos) break;
      continue;
    }
    if (row.compare(i, 4, "&lt;") == 0) {
      out += '<';
      i += 3;
      continue;
    }
    out += row[i];
  }
  return out;
}

// Only failure markers are present: a connect failure, an unreachable error and a timeout. The
// report must still be complete, and no engine counts any displayed row.
TEST(ReportWhole, NoHitsStillGivesACompleteReport) {
  HuntRun run;
  run.engines[2].selected = false;
  run.engines[3].selected = false;
  run.marker(1, WEB, "", kJobConnectFailed);
  run.marker(2, WEB, "", kJobUnreachable | kJobError);
  run.marker(2, WEB, "", kJobTimedOut);
  ExpectReport(run.report(), "report_empty.htm");
  EXPECT_EQ(run.displayed[1] + run.displayed[2], 0);
}

TEST(ReportWhole, TitlesOnlyByEngineWithDuplicates) {
  HuntRun run;
  run.engines[3].selected = false;
  run.settings.sort = kSortByEngine;
  run.settings.titles_only = true;
  run.settings.bold = true;
  // The unbalanced quote in the query must not break bold marking.
  run.settings.query = "red \"car";
  run.hit(1, WEB, "Red Cars Online", "http://www.redcars.com/", "5K", "About red cars.");
  run.hit(1, WEB, "Car Paint", "http://www.carpaint.co.uk/", "12K", "Paint.");
  run.hit(1, WEB, "Third Car", "http://www.third.com/", "", "");
  run.marker(1, WEB, "http://www.infoseek.com/Titles?qt=red+car&st=11");
  run.hit(2, WEB, "Same Page Again", "http://www.redcars.com/", "5K", "Duplicate.");
  run.hit(2, WEB, "Rotes Auto", "http://www.redcar.de/", "12,345", "Rote Autos.");
  run.marker(2, WEB, "http://www.hotbot.com/?MT=red+car&act.search=Search");
  run.hit(3, WEB, "Red Sport", "http://www.redsport.com/", "8K", "Sports.");
  // Totals are indexed by profile, and slot 0 is unused.
  run.totals = {0, 1234, 5678, 2};
  std::string report = run.report();
  ExpectReport(report, "report_titles.htm");
  // The duplicate is written once, under the engine written first.
  EXPECT_EQ(Count(report, "<a href=\"http://www.redcars.com/\">"), 1u);
  // HotBot's copy of redcars.com is dropped, leaving it one row, while Infoseek keeps all three of
  // its rows.
  EXPECT_EQ(run.displayed[1], 3);
  EXPECT_EQ(run.displayed[2], 1);
  EXPECT_EQ(run.displayed[3], 1);
}

TEST(ReportWhole, ByDomain) {
  HuntRun run;
  run.engines[2].selected = false;
  run.engines[3].selected = false;
  run.domains[0].selected = true;
  run.domains[1].selected = true;
  run.domain_restricted = true;
  run.settings.sort = kSortByDomain;
  run.settings.types = WEB | SITE;
  run.hit(1, WEB, "Numeric", "http://10.1.2.3/", "", "", "de");  // a numeric host matches every domain
  run.hit(1, WEB, "Car Paint", "http://www.carpaint.co.uk/", "12K", "Paint.", "uk");
  run.hit(1, WEB, "Voitures", "http://www.voitures.fr/", "1K", "French.", "uk");
  run.marker(1, WEB, "http://www.infoseek.com/next-uk", 0, "uk");
  run.hit(2, SITE, "Red Site", "http://www.redsite.co.uk/", "", "", "uk");
  run.hit(2, WEB, "Rotes Auto", "http://www.redcar.de/", "", "Rote Autos.", "de");
  ExpectReport(run.report(), "report_domains.htm");
}

// In group mode, rows hold four cells. WEB alone gives a type cell, the summary and two empty
// cells. Three types plus the summary fill a row exactly. All six types make a full row, then two
// more type cells, the summary and one empty cell. By-domain shows domain cells only when the run
// is restricted; otherwise it lists engines.
TEST(ReportIndex, CellsForEachSortMode) {
  struct Case {
    int sort;
    unsigned types;
    bool restricted;
    std::string index;
  };
  const std::string start = "<font size=+1><center><b>Index</b></font><br><table border=0><tr>";
  const std::string cell = "<td width=150 bgcolor=lightpink>";
  const std::string summary = cell + "<a href=\"#summary\">&nbsp;Engine Summary</a></td>";
  const std::string empty = cell + "&nbsp; </td>";
  const std::string end = "</table></center><br><br>";
  auto type_cell = [&](const char* a, const char* t) {
    return cell + "<a href=\"#" + a + "\">&nbsp;" + t + "</a></td>";
  };
  auto engine_cell = [&](int p, const char* n) {
    return cell + "<a href=\"#e" + std::to_string(p) + "\">&nbsp;" + n + "</a></td>";
  };
  auto domain_cell = [&](const char* c, const char* n) {
    return cell + "<a href=\"#" + c + "\">&nbsp;" + n + " (" + c + ")</a></td>";
  };
  const Case cases[] = {
      {kSortGroup, WEB, false, start + type_cell("web", "Web Page Search") + summary + empty + empty + "</tr>" + end},
      {kSortGroup, WEB | SITE | LINK, false,
       start + type_cell("web", "Web Page Search") + type_cell("site", "Site Name Search") +
           type_cell("link", "External Link Search") + summary + "</tr>" + end},
      {kSortGroup, kAllSearchTypes, false,
       start + type_cell("web", "Web Page Search") + type_cell("site", "Site Name Search") +
           type_cell("link", "External Link Search") + type_cell("url", "URL Search") + "</tr>" +
           type_cell("title", "URL Title Search") + type_cell("usenet", "Usenet Search") + summary + empty + "</tr>" +
           end},
      // By engine and by domain the last row ends with 3 - n empty cells,
      // n counting the summary cell: a summary alone gets two.
      {kSortByEngine, WEB, false,
       start + "<tr>" + engine_cell(1, "Infoseek") + engine_cell(2, "HotBot") + engine_cell(3, "AltaVista") +
           engine_cell(4, "Yahoo") + "</tr>" + summary + empty + empty + "</tr>" + end},
      // By domain: the domain cells, with results and a restricted run only.
      {kSortByDomain, WEB, true,
       start + "<tr>" + domain_cell("uk", "United Kingdom") + domain_cell("de", "Germany") + summary + "</tr>" + end},
      {kSortByDomain, WEB, false,
       start + "<tr>" + engine_cell(1, "Infoseek") + engine_cell(2, "HotBot") + engine_cell(3, "AltaVista") +
           engine_cell(4, "Yahoo") + "</tr>" + summary + empty + empty + "</tr>" + end},
  };
  for (const Case& c : cases) {
    HuntRun run;
    // uk and de are selected in every case, but only the restricted by-domain case lists them.
    run.domains[0].selected = true;
    run.domains[1].selected = true;
    run.domain_restricted = c.restricted;
    run.settings.sort = c.sort;
    run.settings.types = c.types;
    run.hit(1, WEB, "t", "http://x.co.uk/", "", "", "uk");
    std::string report = run.report();
    // The index must come right after "<ul></center>" and be followed by further markup.
    EXPECT_NE(report.find("<ul></center>" + c.index + "<"), std::string::npos) << c.sort << " " << c.types;
  }
  // Three engines: the summary closes the row itself; one engine and the
  // summary make two cells and one empty one.
  HuntRun three;
  three.engines[3].selected = false;
  three.settings.sort = kSortByEngine;
  // Three engine cells plus the summary fill four cells, so the row closes with no empty cell.
  EXPECT_NE(three.report().find(engine_cell(3, "AltaVista") + summary + "</tr>" + end), std::string::npos);
  HuntRun one;
  for (int i = 1; i < 4; ++i) one.engines[static_cast<std::size_t>(i)].selected = false;
  one.settings.sort = kSortByEngine;
  EXPECT_NE(one.report().find("<tr><tr>" + engine_cell(1, "Infoseek") + summary + empty + "</tr>" + end),
            std::string::npos);
}

// Titles fill a 60-character column, cut or padded with spaces, followed by two spaces and the
// size. A size fits in 14 characters; the 15-digit one overruns and gets a single space. The URL
// search row puts the URL first, shows "n/a" for a missing size, and appears first in the report.
TEST(ReportRows, FixedColumnsAndTheCutAt60) {
  HuntRun run;
  run.engines[1].selected = false;
  run.engines[0].rules = URL;
  run.settings.types = WEB | URL;
  const std::string long_title(75, 'T');
  run.hit(1, WEB, "Short", "http://a.com/", "5K");
  run.hit(1, WEB, long_title, "http://b.com/", "123456789012345");
  run.hit(1, URL, "Title In Third Column", "http://c.com/");
  std::string report = run.report();
  std::vector<std::string> rows = RowLines(report);
  ASSERT_EQ(rows.size(), 3u);
  for (const std::string& row : rows) {
    std::string v = Visible(row);
    SCOPED_TRACE(v);
    EXPECT_EQ(v.substr(60, 2), "  ");  // size column starts at 62
    EXPECT_NE(v[62], ' ');
  }
  EXPECT_EQ(Visible(rows[0]), "http://c.com/" + std::string(47, ' ') + "  n/a           Title In Third Column");
  EXPECT_EQ(Visible(rows[1]), "Short" + std::string(55, ' ') + "  5K            http://a.com/");
  EXPECT_EQ(Visible(rows[2]), std::string(60, 'T') + "  123456789012345 http://b.com/");
  // A cut title closes its link right after the 60th character, before the padding.
  EXPECT_NE(rows[2].find(std::string(60, 'T') + "</a>  "), std::string::npos);
}

// With titles only, links are black, abstracts are left out, and every second row is shaded
// E0E0E0, starting with the second. Each row ends with "\n</td></tr>". Full rows use red links and
// put the abstract in a <ul> after </PRE>.
TEST(ReportRows, TitlesOnlyShadingAndBlackLinks) {
  HuntRun run;
  run.settings.titles_only = true;
  for (int i = 0; i < 3; ++i)
    run.hit(1, WEB, "T" + std::to_string(i), "http://" + std::to_string(i) + ".com/", "", "abs");
  std::string report = run.report();
  EXPECT_NE(report.find("LINK=\"#000000\""), std::string::npos);
  EXPECT_EQ(report.find("abs"), std::string::npos);  // no abstracts
  std::size_t a = report.find("<tr><td><PRE><a href=\"http://0.com/\">");
  std::size_t b = report.find("<tr><td bgcolor=\"E0E0E0\"><PRE><a href=\"http://1.com/\">");
  std::size_t c = report.find("<tr><td><PRE><a href=\"http://2.com/\">");
  EXPECT_NE(a, std::string::npos);
  EXPECT_NE(b, std::string::npos);
  EXPECT_NE(c, std::string::npos);
  EXPECT_EQ(Count(report, "\n</td></tr>"), 3u);

  HuntRun full;
  full.hit(1, WEB, "T", "http://t.com/", "", "abs");
  std::string text = full.report();
  EXPECT_NE(text.find("LINK=\"#B00000\""), std::string::npos);
  EXPECT_NE(text.find("</PRE><ul>abs</ul>\n\n"), std::string::npos);
}

TEST(ReportRows, BoldMarking) {
  struct Case {
    const char* column;
    const char* query;
    const char* marked;
  };
  const Case cases[] = {
      {"Red Cars", "red car", "<b>red</b> <b>car</b>s"},  // the query's form replaces the page's
      {"Red Cars", "+red -car", "<b>red</b> <b>car</b>s"},
      {"visit shop.com", "site:shop.com", "visit shop.com"},  // the search text keeps "site:"
      {"site:shop.com", "site:shop.com", "<b>shop.com</b>"},
      {"bar b", "bar b", "<b>bar</b> <b>b</b>"},  // never inside a tag already written
      {"wild cards", "wil*", "wild cards"},       // a word with "*" is not marked
      {"x <script> y", "q", "x &lt;script> y"},   // page text cannot open a tag
      {"Red", "", "Red"},
      {"Red", "   ", "Red"},
  };
  // The marked word takes the query's spelling, and "+", "-" and "site:" are dropped from the
  // query words. A "site:" in the page text is dropped too. Words containing "*" are never marked,
  // and text is matched outside tags already written.
  for (const Case& c : cases) EXPECT_EQ(MarkQueryWords(c.column, c.query), c.marked) << c.query;
  // A false third argument turns marking off entirely.
  EXPECT_EQ(MarkQueryWords("Red Cars", "red", false), "Red Cars");
}

TEST(ReportRows, PageTextIsEscaped) {
  HuntRun run;
  // The URL's quotes must come out as %22, so the href attribute cannot be closed early.
  run.hit(1, WEB, "T", "http://x.com/\"onmouseover=\"alert(1)", "", "");
  run.results.records.back().title = "<script>alert(1)</script>";
  run.results.records.back().abstract = "<img src=x onerror=alert(1)>";
  std::string report = run.report();
  EXPECT_EQ(report.find("<script"), std::string::npos);
  EXPECT_EQ(report.find("<img src=x"), std::string::npos);
  EXPECT_NE(report.find("<a href=\"http://x.com/%22onmouseover=%22alert(1)\">"), std::string::npos);
}

// The French URL arrives on a uk job and is written in neither section. France is not selected, so
// it gets no header at all.
TEST(ReportSections, ByDomainWritesNeitherForAFrenchHit) {
  HuntRun run;
  run.domains[0].selected = true;
  run.domains[1].selected = true;
  run.domain_restricted = true;
  run.settings.sort = kSortByDomain;
  run.hit(1, WEB, "British", "http://www.a.co.uk/", "", "", "uk");
  run.hit(1, WEB, "German", "http://www.b.de/", "", "", "de");
  run.hit(1, WEB, "French", "http://www.c.fr/", "", "", "uk");
  std::string report = run.report();
  std::size_t uk = report.find("<b>&nbsp;&nbsp; United Kingdom (uk) </b>");
  std::size_t de = report.find("<b>&nbsp;&nbsp; Germany (de) </b>");
  ASSERT_NE(uk, std::string::npos);
  ASSERT_NE(de, std::string::npos);
  EXPECT_EQ(Count(report, "United Kingdom (uk) </b>"), 1u);
  EXPECT_LT(uk, report.find("http://www.a.co.uk/"));
  EXPECT_LT(report.find("http://www.a.co.uk/"), de);
  EXPECT_LT(de, report.find("http://www.b.de/"));
  EXPECT_EQ(report.find("http://www.c.fr/"), std::string::npos);
  EXPECT_EQ(report.find("France"), std::string::npos);  // not selected: no header
}

// Infoseek has no SITE rule, so its SITE record appears in its own engine section. The single SITE
// anchor comes after HotBot's section.
TEST(ReportSections, EngineWithoutTheRuleGetsNoSection) {
  HuntRun run;
  run.settings.types = WEB | SITE;
  run.engines[2].selected = false;
  run.engines[3].selected = false;
  // Infoseek has no SITE rule: its SITE records are written under WEB.
  run.hit(1, SITE, "Site One", "http://one.com/");
  run.hit(2, SITE, "Site Two", "http://two.com/");
  std::string report = run.report();
  std::size_t e1 = report.find("<a name=\"e1\">");
  std::size_t e2 = report.find("<a name=\"e2\">");
  std::size_t site = report.find("<a name=\"site\">");
  EXPECT_GT(site, e2);  // only HotBot's
  EXPECT_EQ(Count(report, "<a name=\"site\">"), 1u);
  EXPECT_LT(e1, report.find("http://one.com/"));
  EXPECT_LT(report.find("http://one.com/"), e2);
  // The URL column comes first in a SITE section.
  EXPECT_NE(report.find("<PRE><a href=\"http://two.com/\">http://two.com/</a>"), std::string::npos);
}

// A further-results link shows the profile's numbered image. HotBot's "act.search" becomes
// "act.next" everywhere in its link. The SITE marker is not written because no SITE row exists.
TEST(ReportSections, FurtherResultsImages) {
  HuntRun run;
  run.engines[2].selected = false;
  run.engines[3].selected = false;
  run.hit(1, WEB, "One", "http://one.com/");
  run.marker(1, WEB, "http://is.example/next");
  run.marker(2, WEB, "http://hb.example/?act.search=1&x=act.search");
  run.marker(2, SITE, "http://hb.example/site");
  std::string report = run.report();
  // Group mode: under the section that has rows, every engine's link for WEB.
  EXPECT_NE(report.find("<center><font color=red><b>&nbsp;<a href=\"http://is.example/next\"><img src=\"1.gif\" "
                        "border=0></a>&nbsp;<a href=\"http://hb.example/?act.next=1&x=act.next\"><img src=\"2.gif\" "
                        "border=0></a></font></b></center><br>\n"),
            std::string::npos);
  EXPECT_EQ(report.find("hb.example/site"), std::string::npos);
  // Only the WEB section has rows, so one link bar is written. By engine, only Infoseek's section
  // has a row, so only its link remains.
  EXPECT_EQ(Count(report, "<center><font color=red>"), 1u);  // HotBot wrote no row

  run.settings.sort = kSortByEngine;
  report = run.report();
  EXPECT_NE(report.find("<center><font color=red><b>&nbsp;<a href=\"http://is.example/next\"><img src=\"1.gif\" "
                        "border=0></a></font></b></center><br>\n"),
            std::string::npos);
}

// Eight replacement engines are used, with profile 7 unselected. E5 announced 1 but shows 2 rows,
// so 2 is printed. E6 announced 50 and shows none, which prints "50+". E7 prints "Not Searched".
// E8 announced 0 and prints a plain "0".
TEST(ReportSummary, TotalsAndNotSearched) {
  HuntRun run;
  EngineList engines;
  for (int p = 1; p <= 8; ++p) {
    EngineRecord e;
    e.name = "E" + std::to_string(p);
    e.profile = p;
    e.selected = p != 7;
    engines.push_back(e);
  }
  run.engines = engines;
  run.totals[6] = 50;
  run.totals[8] = 0;
  run.totals[5] = 1;
  run.hit(5, WEB, "a", "http://a.com/");
  run.hit(5, WEB, "b", "http://b.com/");
  std::string report = run.report();
  const std::string cell = "<td width=150><b><font color=\"FFFF00\">&nbsp;&nbsp;";
  EXPECT_NE(report.find("&nbsp;&nbsp;E5</font></td>" + cell + "2</font></td>" + cell + "2</font></td></tr>"),
            std::string::npos);  // the larger of announced and displayed
  EXPECT_NE(report.find("&nbsp;&nbsp;E6</font></td>" + cell + "50+</font></td>" + cell + "0</font></td></tr>"),
            std::string::npos);
  EXPECT_NE(report.find("&nbsp;&nbsp;E7</font></td>" + cell + "Not Searched</font></td>" + cell + "0</font></td>"),
            std::string::npos);
  EXPECT_NE(report.find("&nbsp;&nbsp;E8</font></td>" + cell + "0</font></td>"), std::string::npos);  // no "+"
}

TEST(ReportBlocks, InsertedWhereTheyBelong) {
  HuntRun run;
  for (int i = 0; i < 7; ++i) run.hit(1, WEB, "t", "http://" + std::to_string(i) + ".com/");
  std::string report = run.report(3);
  std::vector<int> order;
  for (auto [k, at] : run.blocks) order.push_back(k);
  // With frequency 3 and seven rows, blocks 0 and 1 come before the list. Block 2 follows the
  // fourth row, the first count above 3, and block 3 comes just before </BODY>.
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));  // block 2 after row 4 (count exceeds 3)
  EXPECT_NE(report.find("ALINK=\"#FFFF00\">\n[block 0][block 1]<ul></center>"), std::string::npos);
  EXPECT_NE(report.find("</table></center>[block 3]</BODY>\n</HTML>\n"), std::string::npos);
  EXPECT_EQ(Count(report, "<a href=\"http://"), 7u);
  std::size_t block2 = report.find("[block 2]");
  EXPECT_LT(report.find("http://3.com/"), block2);
  EXPECT_GT(report.find("http://4.com/"), block2);
}

TEST(ReportWrite, HandledBitsAndFailure) {
  HuntRun run;
  run.hit(1, WEB, "t", "http://t.com/");
  // A handled flag left in the record does not hide the row. After writing, the flag is set again,
  // and a second report is unchanged.
  run.results.records[0].flags = kJobHandled;  // left over from an earlier writing
  std::string first = run.report(kDefaultBlockFrequency);
  EXPECT_NE(first.find("http://t.com/"), std::string::npos);
  EXPECT_EQ(run.results.records[0].flags & kJobHandled, kJobHandled);
  EXPECT_EQ(run.report(kDefaultBlockFrequency), first);  // writing again gives the same report

  std::vector<std::string> messages;
  ReportInput in{run.results, run.engines, run.domains, false, run.totals, run.displayed, run.settings};
  // WriteReport is given no block callback, so its file must equal this block-free text.
  const std::string plain = BuildReport(in);  // no inserted blocks
  EXPECT_FALSE(WriteReport("/nonexistent-dir/report.htm", in, [&](const std::string& text, const std::string& caption) {
    messages.push_back(caption + ": " + text);
  }));
  // The failed open is reported through the callback, naming only the base name.
  EXPECT_EQ(messages, std::vector<std::string>{"Error: Unable to open file 'report.htm'"});

  // The process id keeps concurrent test runs from sharing the folder.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qh-report-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / kReportFileName).string();
  EXPECT_TRUE(WriteReport(path, in, nullptr));
  std::ifstream written(path, std::ios::binary);
  std::stringstream ss;
  ss << written.rdbuf();
  EXPECT_EQ(ss.str(), plain);
  std::filesystem::remove_all(dir);
}

TEST(ReportWrite, StreamedInPiecesIsTheSameReport) {
  // Enough hits for many pieces; the file is written the same way.
  HuntRun run;
  for (int i = 0; i < 3000; ++i) {
    // URLs repeat after index 2499, so the last 500 hits are duplicates that the report drops.
    run.hit(1 + i % 4, WEB, "Hit " + std::to_string(i), "http://h" + std::to_string(i % 2500) + ".com/",
            std::to_string(i) + "K", "About hit " + std::to_string(i));
  }
  ReportInput in{run.results, run.engines, run.domains, false, run.totals, run.displayed, run.settings};
  const std::string whole = BuildReport(in);
  std::string streamed;
  std::size_t pieces = 0, largest = 0;
  StreamReport(in, [&](std::string_view piece) {
    streamed += piece;
    ++pieces;
    largest = std::max(largest, piece.size());
  });
  EXPECT_EQ(streamed, whole);
  EXPECT_GT(pieces, 5u);
  // Both bounds must hold: the report is really streamed in several pieces, and no single piece
  // grows anywhere near the whole report.
  EXPECT_LT(largest, 80u * 1024);
}

// insert returns true only for a new URL. contains matches whole URLs exactly and
// case-sensitively, so prefixes and extensions of stored URLs are not found. The empty string is a
// valid entry. clear removes every URL.
TEST(ReportUrlSet, PrefixTreeSplitsAndMatchesExactly) {
  UrlSet set;
  EXPECT_TRUE(set.insert("http://www.a.com/x"));
  EXPECT_TRUE(set.insert("http://www.a.com/y"));  // splits after "/"
  EXPECT_TRUE(set.insert("http://www.a.com/"));   // ends at the split point
  EXPECT_TRUE(set.insert("http://www.b.com/"));
  EXPECT_TRUE(set.insert("http://www.a.com/xyz"));  // continues a whole URL
  EXPECT_TRUE(set.insert("ftp://a/"));
  EXPECT_TRUE(set.insert(""));
  for (const char* url : {"http://www.a.com/x", "http://www.a.com/y", "http://www.a.com/", "http://www.b.com/",
                          "http://www.a.com/xyz", "ftp://a/", ""}) {
    EXPECT_TRUE(set.contains(url)) << url;
    EXPECT_FALSE(set.insert(url)) << url;
  }
  for (const char* url : {"http://www.a.com", "http://www.a.com/xy", "HTTP://www.a.com/x", "http://www.c.com/"}) {
    EXPECT_FALSE(set.contains(url)) << url;
  }
  // Many URLs with a long common start share their nodes.
  UrlSet big;
  for (int i = 0; i < 1000; ++i) EXPECT_TRUE(big.insert("http://www.example.com/page" + std::to_string(i)));
  // 1000 URLs sharing a long start must need fewer than 1200 nodes, so shared starts are not
  // copied per URL.
  EXPECT_LT(big.node_count(), 1200u);
  set.clear();
  EXPECT_FALSE(set.contains("http://www.a.com/x"));
  EXPECT_FALSE(set.contains(""));
}

// The further-results links show "N.gif" beside the report: the program
// ships one real GIF image per profile.
TEST(ReportImages, OneGifPerProfile) {
  std::filesystem::path data = std::filesystem::path(__FILE__).parent_path() / ".." / "data";
  // Each profile from 1 to kMaxProfile must have a file N.gif in ../data that starts with the
  // GIF89a signature.
  for (int p = 1; p <= kMaxProfile; ++p) {
    std::ifstream in(data / (std::to_string(p) + ".gif"), std::ios::binary);
    std::string head(6, '\0');
    in.read(head.data(), 6);
    EXPECT_EQ(head, "GIF89a") << p;
  }
}

}  // namespace
}  // namespace queryhound
