// Link extraction, URL classification and resolution.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crawlbench/engine/links.h"
#include "crawlbench/engine/strings.h"
#include "crawlbench/engine/url_item.h"
#include "crawlbench/engine/visited.h"

namespace crawlbench {
namespace {

// The text is normalized first, and then one cursor is advanced through it until ExtractNextLink
// reports no more links. The values are collected in the order they were found.
std::vector<std::string> Links(std::string html) {
  NormalizeWhitespace(html);
  std::vector<std::string> out;
  const char* cursor = html.c_str();
  std::string value;
  while (ExtractNextLink(cursor, value)) out.push_back(value);
  return out;
}

// The comparison is true when the first n bytes match, ignoring case. It is false when a string
// ends before n, and true when n is 0 or negative. Only letters fold, so '[' and '{' stay unequal.
// StrIStr gives a pointer into a C string but an offset into a std::string. It gives nullptr when
// there is no match or the needle is longer.
TEST(StringHelpers, CompareAndSearchIgnoreCase) {
  EXPECT_TRUE(StrNICmpN("HREF=x", "href", 4));
  EXPECT_FALSE(StrNICmpN("hre", "href", 4));  // a ends first
  EXPECT_TRUE(StrNICmpN("", "x", 0));
  EXPECT_TRUE(StrNICmpN("a", "b", -3));
  EXPECT_FALSE(StrNICmpN("[", "{", 1));  // only letters fold
  const char* text = "Some NEWS here";
  EXPECT_EQ(StrIStr(text, "news"), text + 5);
  EXPECT_EQ(StrIStr("", "x"), nullptr);
  EXPECT_EQ(StrIStr("abc", "abcd"), nullptr);
  EXPECT_EQ(StrIStr(std::string("xyZIP"), std::string("zip")), 2u);
}

TEST(NormalizeWhitespace, CollapsesSpaceAndDropsOtherBytes) {
  // The 17 bytes include an embedded NUL. Runs of CR, LF, tab and space become one space, while
  // NUL, other control bytes and bytes of 0x80 and above are dropped. A trailing run still leaves
  // one space.
  std::string t = std::string("<a\r\n\t href=x>\x01\x80\xff\0", 17) + std::string(1, '\0') + "end  ";
  NormalizeWhitespace(t);
  EXPECT_EQ(t, "<a href=x>end ");
  char buf[] = "a\n\nb\x7f c";
  // The char-buffer form works in place and also drops 0x7f, so "b\x7f c" becomes "b c".
  NormalizeWhitespace(buf);
  EXPECT_STREQ(buf, "a b c");
}

struct ExtractCase {
  const char* html;
  std::vector<std::string> links;
};

TEST(ExtractNextLink, FindsValuesOfTheFourTagPairs) {
  // The tag pairs are a/href, img/src, frame/src and area/href; "iframe" also yields through its
  // src. Double quotes are stripped but single quotes are kept. A value that runs to the end of
  // the text, with no closing byte, is not returned.
  const ExtractCase cases[] = {
      {"<A HREF=Sub/Page.HTML>", {"Sub/Page.HTML"}},
      {"<a href=\"x.htm\">x</a><img src='pic.gif'>", {"x.htm", "'pic.gif'"}},
      {"<frame src=f.htm><area shape=rect href=m.htm><iframe src=i.htm>", {"f.htm", "m.htm", "i.htm"}},
      {"<td class=a href=x>", {"x"}},  // tag word found anywhere in the tag
      {"<a\nhref\n=\n\"y.zip\"\n>", {"y.zip"}},
      {"<a name=top><>< ><a>", {}},  // no link without the attribute
      {"<img src=", {}},             // text ends before the value
      {"<a href=last", {}},          // value at the very end: scan ends
      {"<a href=one> <a href=two", {"one"}},
      {"<p>no links at all</p>", {}},
      {"<a title=x href=z>", {"z"}},
      {"<b href=q>", {}},                 // not one of the four tags
      {"<a <a <a href=deep>", {"deep"}},  // unclosed tags
      {"<a href=x> <", {"x"}},            // '<' as the last byte
  };
  for (const ExtractCase& c : cases) EXPECT_EQ(Links(c.html), c.links) << c.html;
}

TEST(ExtractNextLink, SkipsValuesLongerThanTheLinkBuffer) {
  // A value one byte too long is skipped whole rather than cut, and scanning goes on to the next
  // tag. A value of exactly kMaxLinkLength is accepted.
  std::string long_value(kMaxLinkLength + 1, 'x');
  std::string ok_value(kMaxLinkLength, 'y');
  EXPECT_EQ(Links("<a href=" + long_value + "><a href=" + ok_value + ">"), std::vector<std::string>{ok_value});
}

TEST(ExtractNextLink, UnclosedTagsOnALargePageStayLinear) {
  std::string page;
  // That is 200000 unclosed tags, 600000 bytes, before the one real link; only the result is
  // checked.
  for (int i = 0; i < 200000; ++i) page += "<a ";
  page += "<a href=end>";
  EXPECT_EQ(Links(page), std::vector<std::string>{"end"});
}

TEST(MatchTagAttribute, LeavesCursorAfterAttributeOrUnchanged) {
  const char* text = "a href=x>";
  const char* c = text;
  // On success the cursor stops just past " href", at '=': 6 bytes into "a href=x>". On failure it
  // is left unchanged.
  ASSERT_TRUE(MatchTagAttribute(c, "a ", " href"));
  EXPECT_EQ(c, text + 6);
  const char* text2 = "img alt=x>";
  c = text2;
  EXPECT_FALSE(MatchTagAttribute(c, "img ", " src"));
  EXPECT_EQ(c, text2);
  // The text starts with '>', so the tag has ended before the tag word.
  c = ">a href";
  EXPECT_FALSE(MatchTagAttribute(c, "a ", " href"));
}

struct ParseCase {
  const char* url;
  int kind;
  const char* server;
  const char* directory;
  const char* base;
  const char* ext;
};

// A last segment with an extension makes a file, unless the extension is htm, html or shtml in any
// case, which makes a page. A URL with no extension is a page whose whole path is its directory,
// as "/dir" and "/.profile" show. A dot in a folder name does not count, and a bare host gets "/".
// Text without a scheme is invalid. ftp parses like http, but with another service. Every item
// starts parsed, unchecked in size and reachable.
TEST(ParseItemUrl, ClassifiesPagesFilesAndInvalidUrls) {
  const ParseCase cases[] = {
      {"http://host/x/y.zip", kKindFile, "host", "/x/", "y", "zip"},
      {"http://host/dir", kKindPage, "host", "/dir", "", ""},
      {"http://host", kKindPage, "host", "/", "", ""},
      {"http://host/a/", kKindPage, "host", "/a/", "", ""},
      {"http://host/page.asp", kKindFile, "host", "/", "page", "asp"},
      {"http://host/index.shtml", kKindPage, "host", "/", "index", "shtml"},
      {"http://host/x.HTM", kKindPage, "host", "/", "x", "HTM"},
      {"http://host/.profile", kKindPage, "host", "/.profile", "", ""},
      {"http://host/a.b/c", kKindPage, "host", "/a.b/c", "", ""},
      {"mailto:someone", kKindInvalid, "", "", "", ""},
      {"host/x.htm", kKindInvalid, "", "", "", ""},
      {"ftp://host/f.zip", kKindFile, "host", "/", "f", "zip"},
  };
  for (const ParseCase& c : cases) {
    CUrlItem item(c.url);
    EXPECT_EQ(item.kind, c.kind) << c.url;
    EXPECT_EQ(item.server, c.server) << c.url;
    EXPECT_EQ(item.directory, c.directory) << c.url;
    EXPECT_EQ(item.base_name, c.base) << c.url;
    EXPECT_EQ(item.extension, c.ext) << c.url;
    EXPECT_EQ(item.parsed, 1);
    EXPECT_EQ(item.size_state, kSizeUnchecked);
    EXPECT_EQ(item.reachable, 1);
  }
  // The file name joins the base name and the extension with a dot.
  CUrlItem file("http://host/x/y.zip");
  EXPECT_EQ(file.file_name, "y.zip");
  EXPECT_EQ(file.service, kServiceHttp);
  EXPECT_EQ(CUrlItem("ftp://host/f.zip").service == kServiceHttp, false);
}

TEST(ParseItemUrl, KeepsAnExplicitPort) {
  // Without a port, 80 is assumed. An explicit port is split off the server, HostPort joins them
  // again, and object is the path that follows.
  EXPECT_EQ(CUrlItem("http://host/x").port, 80);
  CUrlItem item("http://127.0.0.1:8080/a/b.htm");
  EXPECT_EQ(item.server, "127.0.0.1");
  EXPECT_EQ(item.port, 8080);
  EXPECT_EQ(item.HostPort(), "127.0.0.1:8080");
  EXPECT_EQ(item.object, "/a/b.htm");
}

struct ResolveCase {
  const char* page;
  const char* link;
  const char* result;  // nullptr: dropped
};

// "http://host/a/" and this name make 1024 characters: one too many.
const std::string kLongName(1010, 'x');

// Relative links join the page's directory, and "/" links join the server with its port kept. '#'
// and '?' tails are cut, and ".." stops at the root. A page without an extension counts as a
// folder. Backslashes become '/'. A '%' not followed by two hex digits becomes "%25". A link with
// ':' counts as absolute, and "../" from b.htm is dropped. Results of 1024 characters or more are
// dropped, and the host's case is kept.
TEST(ResolveLink, MakesLinksAbsoluteAndStripped) {
  const ResolveCase cases[] = {
      {"http://host/dir/index.htm", "Sub/Page.HTML", "http://host/dir/Sub/Page.HTML"},
      {"http://host/dir/index.htm", "/x/y.zip", "http://host/x/y.zip"},
      {"http://host:8080/dir/index.htm", "/x/y.zip", "http://host:8080/x/y.zip"},
      {"http://host/a/index.htm", "'pic.gif'", "http://host/a/'pic.gif'"},
      {"http://host/a/page.htm", "page.htm#top", "http://host/a/page.htm"},
      {"http://host/a/page.htm", "page.htm?a=1", "http://host/a/page.htm"},
      {"http://host/a/page.htm", "sub/", "http://host/a/sub/"},
      {"http://host/doc/index.htm", "libboost1.74-doc/", "http://host/doc/libboost1.74-doc/"},
      {"http://host/a/b/c.htm", "../x.htm", "http://host/a/x.htm"},
      {"http://host/a/b/c.htm", "../../../x.htm", "http://host/x.htm"},
      {"http://host/a/b", "x.htm", "http://host/a/b/x.htm"},
      {"http://host/a/b", "../x.htm", "http://host/a/x.htm"},
      {"http://host", "../x.htm", "http://host/x.htm"},
      {"http://host/a/b.htm", "../", nullptr},
      {"http://host/a/b.htm", "", nullptr},
      {"http://host/a/b.htm", "mailto:someone", "mailto:someone"},
      {"http://host/a/b.htm", "x.cgi?u=http://y", "x.cgi"},  // the ':' makes it "absolute"
      {"http://host/a/b.htm", "..\\up\\f.zip", "http://host/up/f.zip"},
      {"http://host/a/b.htm", "./x.htm", "http://host/a/x.htm"},
      {"http://host/a/b.htm", "./sub/./../x.htm", "http://host/a/x.htm"},
      {"http://host/a/b.htm", "http://host/./y/../../z/.", "http://host/z/"},
      {"http://host/a/b.htm", "./", "http://host/a/"},
      {"http://host/a/b.htm", "100%.zip", "http://host/a/100%25.zip"},
      {"http://host/a/b.htm", "a%20b%zz%4.zip", "http://host/a/a%20b%25zz%254.zip"},
      {"http://host/a/b.htm", kLongName.c_str(), nullptr},
      {"http://other.com/a/b.htm", "http://Host/Z/", "http://Host/Z/"},
      {"http://www.htmlhelp.com/a/b.html", "c.html", "http://www.htmlhelp.com/a/c.html"},
      {"http://host/a/index.SHTML", "x.gif", "http://host/a/x.gif"},
  };
  // One empty set is shared by all cases, and nothing is added to it, so no case is refused as
  // already seen.
  CVisitedSet visited;
  for (const ResolveCase& c : cases) {
    CUrlItem page(c.page);
    std::string link = c.link;
    bool ok = ResolveLink(page, link, visited);
    if (c.result == nullptr) {
      EXPECT_FALSE(ok) << c.page << " + " << c.link;
    } else {
      EXPECT_TRUE(ok) << c.page << " + " << c.link;
      EXPECT_EQ(link, c.result) << c.page << " + " << c.link;
    }
  }
  EXPECT_EQ(CUrlItem("http://host/a/sub").kind, kKindPage);
  // A folder whose name holds a dot is a folder, not a file "74-doc".
  CUrlItem folder("http://host/doc/libboost1.74-doc/");
  EXPECT_EQ(folder.kind, kKindPage);
  EXPECT_EQ(folder.directory, "/doc/libboost1.74-doc/");
  EXPECT_EQ(CUrlItem("mailto:someone").kind, kKindInvalid);
}

TEST(ResolveLink, ASecondLinkToAVisitedUrlIsNotNew) {
  CVisitedSet visited;
  CUrlItem page("http://host/a/page.htm");
  std::string first = "page.htm#top", second = "page.htm?a=1";
  ASSERT_TRUE(ResolveLink(page, first, visited));
  visited.Add(first);
  EXPECT_FALSE(ResolveLink(page, second, visited));
  EXPECT_EQ(second, first);
}

TEST(PageDirectoryAndStripUrlTail, CutAsDescribed) {
  // The last segment is cut off only when it has a page extension. "b" without one stays, and a
  // dot in the host is not an extension.
  const std::pair<const char*, const char*> dirs[] = {
      {"http://host/a/b.htm", "http://host/a/"},
      {"http://host/a/b.SHTML", "http://host/a/"},
      {"http://host/a/b", "http://host/a/b"},
      {"http://host.htm/a", "http://host.htm/a"},
  };
  for (auto [in, out] : dirs) {
    std::string u = in;
    PageDirectory(u);
    EXPECT_EQ(u, out) << in;
  }
  // The text is cut at whichever of '?' and '#' comes first, and then one trailing '/' is dropped:
  // "host//" keeps one. Empty text stays empty.
  const std::pair<const char*, const char*> strips[] = {
      {"http://host/dir/", "http://host/dir"},
      {"http://host/a?b#c", "http://host/a"},
      {"http://host/a#b?c", "http://host/a"},
      {"http://host//", "http://host/"},
      {"", ""},
  };
  for (auto [in, out] : strips) {
    std::string u = in;
    StripUrlTail(u);
    EXPECT_EQ(u, out) << in;
  }
}

TEST(CVisitedSet, ExactCaseSensitiveMembership) {
  // The second Add of the same URL is not counted again. Membership is exact, so "HOST" is a
  // different URL.
  CVisitedSet set;
  set.Add("http://host/a");
  set.Add("http://host/a");
  EXPECT_TRUE(set.Contains("http://host/a"));
  EXPECT_FALSE(set.Contains("http://HOST/a"));
  EXPECT_EQ(set.Count(), 1u);
  // For two bytes the hash works out to 'a'*33+'b', that is 97*33+98 = 3299.
  EXPECT_EQ(UrlHash("ab"), static_cast<std::uint32_t>('a' * 33 + 'b'));
}

}  // namespace
}  // namespace crawlbench
