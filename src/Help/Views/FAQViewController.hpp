#pragma once

#include "Commons/Views/HeaderView.hpp"
#include "Commons/Views/ScreenScaffolding.hpp"
#include "Commons/Views/TableView.hpp"
#include "Commons/Views/TableViewCell.hpp"
#include "Commons/Views/TextButton.hpp"
#include "Commons/Views/ViewController.hpp"
#include "Help/QuestionsAndAnswers.hpp"

#include <QLabel>
#include <QPointer>

#include <memory>

namespace fleet {

class Localization;

// A question's row: the question, wrapped, and the disclosure arrow.
class FAQTableViewCell final : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* identifier = "FAQTableViewCell";
    explicit FAQTableViewCell(const QString& reuseIdentifier = QString::fromLatin1(identifier),
                              QWidget* parent = nullptr);
    void configure(const QString& text);

    QPointer<QLabel> titleLabel;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QLabel> arrow_;
};

// The questions and answers: the header with its back button, the questions of the device
// language and "NOT_ISSUE" (the feedback mail) below them, and "OPEN_DOCUMENTATION" at the
// bottom. A row opens its answer on the same navigation stack; Escape goes back.
class FAQViewController final : public ViewController,
                                public HeaderViewDelegate,
                                public TableViewDataSource,
                                public TableViewDelegate,
                                public HeaderViewProtocol<FAQViewController>,
                                public SafeAreaLayoutGuideViewProtocol<FAQViewController> {
public:
    FAQViewController(const Localization& texts, QuestionsAndAnswersDependencies dependencies)
        : texts_(texts), dependencies_(dependencies), faq_(std::move(dependencies))
    {
    }

    const QuestionsAndAnswers& faq() const { return faq_; }
    QPointer<TableView> tableView;
    QPointer<TextButton> openDocumentationButton;

    int numberOfRows(TableView&, int) override;
    TableViewCell& cellForRow(TableView& tableView, IndexPath indexPath) override;
    qreal heightForRow(TableView&, IndexPath) override { return 56; }
    void didSelectRow(TableView& tableView, IndexPath indexPath) override;

    void didPressBackButton(HeaderView&) override;
    void cancelFromKeyboard() override;

protected:
    void viewDidLoad() override;

private:
    void layout();
    void openAnswer(std::size_t row);

    const Localization& texts_;
    QuestionsAndAnswersDependencies dependencies_;
    QuestionsAndAnswers faq_;
};

// One answer: the question, the answer and the "USEFUL_ANSWER" pair of vote buttons. Leaving
// it (back, Escape) reports the vote once.
class FAQDetailViewController final : public ViewController,
                                      public HeaderViewDelegate,
                                      public HeaderViewProtocol<FAQDetailViewController>,
                                      public SafeAreaLayoutGuideViewProtocol<FAQDetailViewController> {
public:
    FAQDetailViewController(const Localization& texts, FAQModel model, AnalyticsProvider* analytics)
        : faqModel(std::move(model)), texts_(texts), analytics_(analytics)
    {
    }
    ~FAQDetailViewController() override;

    const std::optional<FAQModel> faqModel;
    QPointer<QLabel> titleLabel;
    QPointer<QLabel> detailLabel;
    QPointer<QLabel> helpfulLabel;
    // Tag 0 "YES", tag 1 "NO".
    std::vector<QPointer<QAbstractButton>> buttons;
    const AnswerVotes& votes() const { return votes_; }

    void toggleVote(int tag);
    void didPressBackButton(HeaderView&) override;
    void cancelFromKeyboard() override;

protected:
    void viewDidLoad() override;

private:
    void layout();
    void leave();
    void applyVotes();

    const Localization& texts_;
    AnalyticsProvider* analytics_;
    AnswerVotes votes_;
};

} // namespace fleet
