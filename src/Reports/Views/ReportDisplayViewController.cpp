/*
 * Shows one PDF file and lets the user zoom it, save a copy or open it in another program.
 * viewDidLoad builds the whole screen and loads the file in the same pass, so the load result
 * decides whether the pages or the failure text appear and which widget takes the focus. Saving
 * and opening work from the file path given at construction, not from the loaded document, so they
 * do not depend on the load having succeeded. The save prompt and the opener are functions passed
 * in by the creator, and failures are told in a banner. The close button and the keyboard cancel
 * both dismiss the screen.
 */
#include "Reports/Views/ReportDisplayViewController.hpp"

#include "Commons/Views/KitText.hpp"
#include "Commons/Views/ResultBanner.hpp"
#include "Commons/Views/ScreenLayout.hpp"
#include "Commons/Views/Theme.hpp"
#include "Commons/Views/ViewHelpers.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/Localization.hpp"
#include "Platform/Qt/QtColors.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfPageRenderer>
#include <QPdfView>
#include <QScrollBar>
#include <QShortcut>

#include <spdlog/spdlog.h>

namespace fleet {

namespace {

// The PDF view of Qt 6.4 starts a page renderer's thread, and when it goes it stops that
// thread without deleting it. This one ends it first: a renderer switched to one thread ends
// and deletes its own.
class ReportPdfView final : public QPdfView {
public:
    using QPdfView::QPdfView;
    // The renderers are children of this view and are deleted by the QObject base later on, so
    // they can still be found and switched here.
    ~ReportPdfView() override
    {
        for (auto* renderer : findChildren<QPdfPageRenderer*>())
            renderer->setRenderMode(QPdfPageRenderer::RenderMode::SingleThreaded);
    }
};

} // namespace

// The texts are held by reference and must outlive this controller, while the file path is its own
// copy and stays fixed.
ReportDisplayViewController::ReportDisplayViewController(const Localization& texts, std::filesystem::path file,
                                                         std::shared_ptr<AnalyticsProvider> analytics,
                                                         SavePrompt savePrompt, OpenFile openFile,
                                                         std::filesystem::path documents)
    : texts_(texts), file_(std::move(file)), analytics_(std::move(analytics)), savePrompt_(std::move(savePrompt)),
      openFile_(std::move(openFile)), documents_(std::move(documents))
{
}

ReportDisplayViewController::~ReportDisplayViewController() = default;

void ReportDisplayViewController::viewDidLoad()
{
    QWidget* root = view();
    applyKitPalette(*root);
    // The last part of the path serves as title and accessible name: /tmp/a/june.pdf shows as
    // june.pdf.
    const QString name = QString::fromStdString(file_.filename().string());
    root->setAccessibleName(name);
    setupHeaderView(texts_);
    setupSafeAreaLayoutGuideView();
    setupHeaderViewConstraints();
    setupSafeAreaLayoutGuideViewConstraints();
    headerView->titleLabel->setText(name);
    headerView->backButton->hide();
    headerView->crossButton->show();
    addShadow(*headerView, namedQColor("light_gray_4"), QPointF(0, 3), 1, 9);

    auto* bar = new QWidget(root);
    bar->setObjectName(QStringLiteral("reportDisplayActions"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 6, 16, 6);
    saveButton_ = new QPushButton(text(texts_, "SAVE_A_COPY"), bar);
    saveButton_->setObjectName(QStringLiteral("reportSaveCopy"));
    // The shortcut clicks the button, so the keys and the mouse both go through saveCopy.
    saveButton_->setShortcut(QKeySequence::Save);
    openButton_ = new QPushButton(text(texts_, "OPEN_WITH_DEFAULT_VIEWER"), bar);
    openButton_->setObjectName(QStringLiteral("reportOpenDefault"));
    row->addWidget(saveButton_);
    row->addWidget(openButton_);
    row->addStretch(1);
    QObject::connect(saveButton_, &QPushButton::clicked, saveButton_, [this] { saveCopy(); });
    QObject::connect(openButton_, &QPushButton::clicked, openButton_, [this] { openWithDefaultViewer(); });

    // The root widget owns the document and the view. The members are QPointers, which turn null
    // once Qt deletes the widgets.
    document_ = new QPdfDocument(root);
    pdfView_ = new ReportPdfView(root);
    pdfView_->setObjectName(QStringLiteral("reportPdfView"));
    pdfView_->setAccessibleName(name);
    pdfView_->setPageMode(QPdfView::PageMode::MultiPage);
    pdfView_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    pdfView_->setDocument(document_);
    pdfView_->setFocusPolicy(Qt::StrongFocus);
    const auto error = document_->load(QString::fromStdString(file_.string()));
    // A file that does not read says so where its pages would be; it can still be saved or
    // tried in another viewer.
    failureLabel_ = makeLabel(systemFont(15), namedQColor("dark_gray_2"), root);
    failureLabel_->setTextFormat(Qt::PlainText);
    failureLabel_->setWordWrap(true);
    failureLabel_->setAlignment(Qt::AlignCenter);
    failureLabel_->setText(text(texts_, "REPORT_NOT_SHOWN"));
    // The label and the pages share one placement below, so exactly one of them is left showing.
    failureLabel_->setVisible(error != QPdfDocument::Error::None);
    if (error != QPdfDocument::Error::None) {
        spdlog::warn("The report cannot be shown (error {})", static_cast<int>(error));
        pdfView_->hide();
    }

    auto& layout = ScreenLayout::of(*root);
    ScreenLayout::Placement actions;
    actions.below = headerView.data();
    actions.height = 44;
    actions.above = nullptr;
    layout.place(bar, actions);
    ScreenLayout::Placement pages;
    pages.below = bar;
    layout.place(pdfView_, pages);
    layout.place(failureLabel_, pages);
    headerView->raise();

    // Zoom by the keys a reader expects; the scroll keys are the view's own.
    auto shortcut = [this, root](QKeySequence keys, double factor) {
        auto* made = new QShortcut(keys, root);
        QObject::connect(made, &QShortcut::activated, root, [this, factor] { zoom(factor); });
    };
    // The two steps are reciprocal: 1.25 × 0.8 = 1, so zooming in and then out returns to the same
    // factor unless a limit was hit.
    shortcut(QKeySequence::ZoomIn, 1.25);
    // On many keyboards plus is Shift and the equals key, so this lets Ctrl with that key zoom in
    // without Shift.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), 1.25);
    shortcut(QKeySequence::ZoomOut, 0.8);
    // Factor 0 is no scale but the signal for zoom to go back to fitting the width.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_0), 0);
    closeOnEscape();
    // isVisible is false while the window is not yet on screen, even after a good load, so the
    // hidden failure label also counts as success. After a failed load the focus goes to the open
    // button, which is still of use.
    if (pdfView_->isVisible() || failureLabel_->isHidden())
        pdfView_->setFocus(Qt::OtherFocusReason);
    else
        openButton_->setFocus(Qt::OtherFocusReason);
}

// Multiplies the view's zoom factor and keeps it between 0.25 and 8: from 1.0 a step in gives
// 1.25, from 7.0 it would give 8.75 and stops at 8.
void ReportDisplayViewController::zoom(double factor)
{
    if (!pdfView_)
        return;
    if (factor == 0) {
        pdfView_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        return;
    }
    const double current = pdfView_->zoomFactor();
    // QPdfView applies the factor in Custom mode, so the mode has to leave FitToWidth first.
    pdfView_->setZoomMode(QPdfView::ZoomMode::Custom);
    pdfView_->setZoomFactor(std::clamp(current * factor, 0.25, 8.0));
}

// The event is logged before the prompt, so a cancelled save is logged too. False means no prompt,
// a cancelled one or a failed copy.
bool ReportDisplayViewController::saveCopy()
{
    if (analytics_)
        analytics_->log(AnalyticsPathEvent::path_report_share);
    if (!savePrompt_)
        return false;
    const auto chosen = savePrompt_(documents_ / file_.filename());
    if (!chosen)
        return false;
    std::error_code error;
    // Picking the report's own file counts as saved, since copying a file onto itself would fail.
    // A target that does not exist yet gives false here and goes on to the copy.
    if (std::filesystem::equivalent(file_, *chosen, error))
        return true;
    // Without overwrite_existing, a target that already exists would be an error. The error_code
    // overload reports failure without throwing, so it can be shown in the banner.
    std::filesystem::copy_file(file_, *chosen, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        showResultBanner(*this, text(texts_, "REPORT_NOT_SAVED"), ResultViewState::error, std::nullopt, 3);
        return false;
    }
    return true;
}

// Logs the same event as saveCopy. A missing opener and one that returns false end in the same
// banner.
bool ReportDisplayViewController::openWithDefaultViewer()
{
    if (analytics_)
        analytics_->log(AnalyticsPathEvent::path_report_share);
    if (openFile_ && openFile_(file_))
        return true;
    // No viewer took it: the button stays, to try again once one is set up.
    showResultBanner(*this, text(texts_, "REPORT_NOT_OPENED"), ResultViewState::error, std::nullopt, 3);
    return false;
}

void ReportDisplayViewController::didPressCrossButton(HeaderView&)
{
    dismiss(true);
}

void ReportDisplayViewController::cancelFromKeyboard()
{
    dismiss(true);
}

} // namespace fleet
