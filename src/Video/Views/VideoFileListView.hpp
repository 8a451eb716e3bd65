#pragma once

#include <QListView>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class VideoFileRowsModel;

// What one row of a saved-files list shows: the file's name (or the "saved manually" text),
// its event's date and time in the user's zone, its tag (none: no tag label) and, in the
// edit list, its check state.
struct VideoFileRowTexts {
    std::string name;
    std::string date;
    std::string tag;
    std::optional<bool> checked;
    friend bool operator==(const VideoFileRowTexts&, const VideoFileRowTexts&) = default;
};

// A list of saved files: one painted row of 80 points per file (no widget per row): name,
// date and tag label one under the other, and a check ring on the right in the edit list.
// A click or Return chooses a row; on a row with a check state a click or Space toggles it
// (Return chooses it too). The current row stays where it was when the rows change. Main
// queue only.
class VideoFileListView final : public QListView {
    Q_OBJECT
public:
    static constexpr int rowHeight = 80;

    explicit VideoFileListView(QWidget* parent = nullptr);
    ~VideoFileListView() override;

    void setRows(std::vector<VideoFileRowTexts> rows);
    const std::vector<VideoFileRowTexts>& rows() const;

    std::function<void(int row)> rowChosen;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    VideoFileRowsModel* model_;
};

} // namespace fleet
