#pragma once

#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/ScreenScaffolding.hpp"
#include "Commons/Views/ViewController.hpp"

#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <memory>

namespace fleet {

class AnalyticsProvider;
class Localization;

// A finished report over the whole window: every page, fitted to the width, scrolled by the
// keys (arrows, Page Up and Down, Home, End) and zoomed with Ctrl and +, - or 0; the file's
// name is the title. "Save a copy…" writes the PDF where the user picks (Documents first);
// "Open with the default viewer" hands the file to the desktop, and says so when none took it.
// Escape or the close button closes it. A file that cannot be read says so in place of its
// pages.
class ReportDisplayViewController final : public ViewController,
                                          public HeaderViewDelegate,
                                          public HeaderViewProtocol<ReportDisplayViewController>,
                                          public SafeAreaLayoutGuideViewProtocol<ReportDisplayViewController> {
public:
    // Asks where to save a copy: the suggested path, then the chosen one (none: cancelled).
    using SavePrompt = std::function<std::optional<std::filesystem::path>(const std::filesystem::path& suggested)>;
    // Opens the file in the desktop's viewer; false when none took it.
    using OpenFile = std::function<bool(const std::filesystem::path& file)>;

    ReportDisplayViewController(const Localization& texts, std::filesystem::path file,
                                std::shared_ptr<AnalyticsProvider> analytics, SavePrompt savePrompt, OpenFile openFile,
                                std::filesystem::path documents);
    ~ReportDisplayViewController() override;

    QPdfView* pdfView() const { return pdfView_; }
    QPdfDocument* document() const { return document_; }
    QPushButton* saveButton() const { return saveButton_; }
    QPushButton* openButton() const { return openButton_; }
    // What shows in place of the pages when the file does not read; hidden otherwise.
    QLabel* failureLabel() const { return failureLabel_; }
    const std::filesystem::path& file() const { return file_; }

    // "Save a copy…": true when a copy was written.
    bool saveCopy();
    bool openWithDefaultViewer();

    void didPressCrossButton(HeaderView&) override;
    void cancelFromKeyboard() override;

protected:
    void viewDidLoad() override;

private:
    void zoom(double factor);

    const Localization& texts_;
    const std::filesystem::path file_;
    std::shared_ptr<AnalyticsProvider> analytics_;
    SavePrompt savePrompt_;
    OpenFile openFile_;
    std::filesystem::path documents_;
    QPointer<QPdfView> pdfView_;
    QPointer<QPdfDocument> document_;
    QPointer<QPushButton> saveButton_;
    QPointer<QPushButton> openButton_;
    QPointer<QLabel> failureLabel_;
};

} // namespace fleet
