// The main window's two panes in the window model: the site tree (left)
// and the file list (right), kept equal to the document's views. Every
// change arrives on the window thread (the views change only there, from
// the threads' posted messages) and is copied into the controls at once.
#pragma once

#include <map>

#include "crawlbench/engine/document.h"
#include "platform/ui/ui.h"

namespace crawlbench::ui {

// The panes of the static splitter: row 0, columns 0 and 1.
inline constexpr int kSiteTreeId = 59648;
inline constexpr int kFileListId = 59649;
inline constexpr int kStatusBarId = 59393;
inline constexpr int kFilesColumnWidth = 350;
inline constexpr int kSizeColumnWidth = 90;
inline constexpr int kFileImage = 4;

class CrawlerPanes {
 public:
  // Builds the window (not shown unless `visible`) and follows the frame's
  // views from now on.
  explicit CrawlerPanes(CrawlerFrame& frame, bool visible = false);
  // Follows the frame's views in `window`, which has the two panes (and
  // belongs to the caller).
  CrawlerPanes(CrawlerFrame& frame, plat::Hwnd window);
  ~CrawlerPanes();
  CrawlerPanes(const CrawlerPanes&) = delete;
  CrawlerPanes& operator=(const CrawlerPanes&) = delete;

  plat::Hwnd hwnd() const { return dlg_; }
  // The control node showing a model node (0 when none).
  plat::ui::Node ControlNode(NodeHandle node) const;
  // The model node a control node shows (0 when none).
  NodeHandle ModelNode(plat::ui::Node node) const;

 private:
  void OnTreeChange(NodeHandle node);
  void OnFilesChange(CFileList::Change change, std::size_t row);

  CrawlerFrame& frame_;
  void Follow();
  plat::Hwnd dlg_ = 0;
  bool owned_ = true;
  std::map<NodeHandle, plat::ui::Node> nodes_;
  std::map<plat::ui::Node, NodeHandle> models_;
};

}  // namespace crawlbench::ui
