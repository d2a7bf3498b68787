// The records the request templates draw from: the submitter's personal
// information (one per project) and the five site slots, plus the table of
// the fourteen site categories.
#pragma once

#include <array>
#include <string>

namespace listblast {

inline constexpr int kSiteSlots = 5;
inline constexpr int kKeywordCount = 10;
inline constexpr int kUrlMaxLength = 512;
inline constexpr int kCategoryCount = 14;
inline constexpr int kDefaultCategory = 1;    // "Business"
inline constexpr int kPersonalCategory = 12;  // makes "COMPANY" engines skip the site
inline constexpr const char* kDefaultCompany = "My Company";
inline constexpr const char* kEmptyUrlShown = "http://";

// Category index -> radio button label. The indices follow the labels'
// alphabetical order.
inline constexpr std::array<const char*, kCategoryCount> kCategoryNames = {
    "Adult",    "Business",  "Computers", "Education", "Finance", "Health",   "Hobbies",
    "Internet", "Investing", "Law",       "Misc",      "MLM",     "Personal", "Recreation"};

// Index of a category label (case-insensitive), or -1.
int CategoryIndex(const std::string& label);

// "Personal Info" page.
struct PersProp {
  std::string first, last, company, address, city, state, zip, country, email, tel, fax;

  // A new project's personal data: all empty except Company.
  static PersProp NewProject() {
    PersProp p;
    p.company = kDefaultCompany;
    return p;
  }
  bool operator==(const PersProp&) const = default;
};

// One site slot: a property sheet "URL Details" with the pages CURLProp
// ("URL Details") and CPropDesc ("Description"), and an in-use flag (set
// while the site is listed in the form's URL list).
struct CURLProp {
  std::string url;  // at most kUrlMaxLength characters
  std::string title;
  std::string username;
  std::string password;
  std::array<std::string, kKeywordCount> keywords;
  bool operator==(const CURLProp&) const = default;
};

struct CPropDesc {
  int category = kDefaultCategory;  // 0..13
  std::string description;
  bool operator==(const CPropDesc&) const = default;
};

struct CURLSheet {
  CURLProp prop;
  CPropDesc desc;
  bool in_use = false;

  // Back to the defaults of a free slot.
  void Free() { *this = CURLSheet(); }
  bool operator==(const CURLSheet&) const = default;
};

// True for a URL that counts as empty: "" or "http://" in any case.
bool UrlIsEmpty(const std::string& url);

}  // namespace listblast
