#include "app/settings/listpage.h"

#include "app/settings/entrytext.h"
#include "app/settings/make.h"
#include "core/conf.h"
#include "core/cp936.h"
#include "platform/dialogs.h"
#include "platform/rowheight.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using Settings::Make;

namespace {

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QPoint at)
{
    auto* b = Make<QPushButton>(parent, name, at.x(), at.y(), 52, 25);
    b->setText(caption);
    b->setAutoDefault(false);
    return b;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, const QRect& place)
{
    auto* l = Make<QLabel>(parent, name, place.x(), place.y(), place.width(), place.height());
    l->setTextFormat(Qt::PlainText);
    l->setText(caption);
    return l;
}

// The entry the user picked; a current row that the focus alone made is no pick.
QListWidgetItem* Picked(QListWidget* list)
{
    const QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

QByteArray KeyOf(const QListWidgetItem* item)
{
    return item->data(Qt::UserRole).toByteArray();
}

void Name(QWidget* control, const QString& name, const QString& description = QString())
{
    control->setAccessibleName(name);
    if (!description.isEmpty())
        control->setAccessibleDescription(description);
}

} // namespace

bool StoreReady(const TConf* conf, const QString& whyNone)
{
    // Without a store nothing can be written: say why, as a refused write would.
    if (!conf)
        Dialogs::ShowError(whyNone);
    return conf != nullptr;
}

TListPage::TListPage(const TListPageSpec& spec, QWidget* parent)
    : QWidget(parent)
    , FSpec(spec)
{
    setObjectName(QLatin1String(spec.ObjectName));

    FList = Make<QListWidget>(this, "List", 0, 0, 137, 241);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setUniformItemSizes(true);
    FList->setItemDelegate(new TRowHeightDelegate(12, FList));
    const QPoint add(147, 0);
    FAddButton = MakeButton(this, "AddButton", QStringLiteral("增加"), add);
    FEditButton = MakeButton(this, "EditButton", QStringLiteral("编辑"), add + spec.ButtonStep);
    FDeleteButton =
        MakeButton(this, "DeleteButton", QStringLiteral("删除"), add + 2 * spec.ButtonStep);

    // A panel with a lowered outer and a raised inner bevel: Qt's sunken box draws exactly that.
    const QRect& panel = spec.Panel;
    auto* entryPanel =
        Make<QFrame>(this, "EntryPanel", panel.x(), panel.y(), panel.width(), panel.height());
    entryPanel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    entryPanel->setLineWidth(1);
    entryPanel->setMidLineWidth(0);
    QLabel* nameLabel = MakeLabel(entryPanel, "NameLabel", spec.NameCaption,
                                  {spec.LabelLeft, 18, spec.LabelWidth, 12});
    QLabel* valueLabel = MakeLabel(entryPanel, "ValueLabel", spec.ValueCaption,
                                   {spec.LabelLeft, 46, spec.LabelWidth, 12});
    FNameBox = Make<QLineEdit>(entryPanel, "NameBox", spec.BoxLeft, 15, spec.BoxWidth, 20);
    FValueBox = Make<QLineEdit>(entryPanel, "ValueBox", spec.BoxLeft, 42, spec.BoxWidth, 20);
    if (spec.Value == TListPageSpec::TValue::Password)
        FValueBox->setEchoMode(QLineEdit::Password);
    FEnterButton =
        Make<QPushButton>(entryPanel, "EnterButton", spec.Enter.x(), spec.Enter.y(), 49, 25);
    FEnterButton->setText(QStringLiteral("确定"));
    FEnterButton->setAutoDefault(false);
    if (!spec.Note.isEmpty()) {
        QLabel* note = MakeLabel(entryPanel, "Note", spec.Note, {16, 114, 217, 103});
        note->setWordWrap(true);
        note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    // Names for screen readers: the buttons' labels alone do not say what they act on.
    Name(FList, spec.ListName, spec.ListDescription);
    Name(FAddButton, QStringLiteral("增加") + spec.Noun);
    Name(FEditButton, QStringLiteral("编辑") + spec.Noun,
         QStringLiteral("编辑列表中选中的") + spec.Noun);
    Name(FDeleteButton, QStringLiteral("删除") + spec.Noun,
         QStringLiteral("删除列表中选中的") + spec.Noun);
    Name(FNameBox, spec.NameField);
    Name(FValueBox, spec.ValueField, spec.ValueDescription);
    Name(FEnterButton, QStringLiteral("保存") + spec.Noun, spec.EnterDescription);
    // A reader names a field by the label tied to it.
    nameLabel->setBuddy(FNameBox);
    valueLabel->setBuddy(FValueBox);

    connect(FAddButton, &QPushButton::clicked, this, &TListPage::AddClick);
    connect(FEditButton, &QPushButton::clicked, this, &TListPage::EditClick);
    connect(FDeleteButton, &QPushButton::clicked, this, &TListPage::DeleteClick);
    connect(FEnterButton, &QPushButton::clicked, this, &TListPage::EnterClick);
}

void TListPage::SetStore(TConf* conf, const QString& whyNone)
{
    FConf = conf;
    FWhyNoStore = whyNone;
}

QWidget* TListPage::Part(TListPageSpec::TPart part) const
{
    switch (part) {
    case TListPageSpec::TPart::List:
        return FList;
    case TListPageSpec::TPart::Add:
        return FAddButton;
    case TListPageSpec::TPart::Edit:
        return FEditButton;
    case TListPageSpec::TPart::Delete:
        return FDeleteButton;
    case TListPageSpec::TPart::NameBox:
        return FNameBox;
    case TListPageSpec::TPart::ValueBox:
        return FValueBox;
    case TListPageSpec::TPart::Enter:
        return FEnterButton;
    }
    return nullptr;
}

QList<QWidget*> TListPage::TabOrder() const
{
    QList<QWidget*> order;
    for (const TListPageSpec::TPart part : FSpec.TabOrder)
        order.append(Part(part));
    return order;
}

void TListPage::Refresh()
{
    FList->clear();
    if (!FConf)
        return;
    for (const QByteArray& key : FConf->GetKeys(FSpec.Section)) {
        // The key's own bytes go with the item, so that a name that does not survive the
        // trip through the widget's text is still deleted or read by its exact name.
        auto* item = new QListWidgetItem(Cp936::Decode(key), FList);
        item->setData(Qt::UserRole, key);
    }
}

bool TListPage::Ready() const
{
    return StoreReady(FConf, FWhyNoStore);
}

void TListPage::AddClick()
{
    FNameBox->clear();
    FValueBox->clear();
    FNameBox->setFocus();
}

QListWidgetItem* TListPage::PickedEntry() const
{
    QListWidgetItem* item = Picked(FList);
    if (!item) {
        Dialogs::ShowMessage(FSpec.PickMessage);
        return nullptr;
    }
    return Ready() ? item : nullptr;
}

void TListPage::EditClick()
{
    QListWidgetItem* item = PickedEntry();
    if (!item)
        return;
    const QByteArray name = KeyOf(item);
    QByteArray value;
    // A password is read through TConf's user call, which opens its protected form.
    const bool read = Dialogs::Guarded([&] {
        value = FSpec.Value == TListPageSpec::TValue::Password
                    ? FConf->ReadUser(name)
                    : FConf->ReadValue(FSpec.Section, name);
    });
    if (!read)
        return;
    FNameBox->setText(item->text());
    FValueBox->setText(Cp936::Decode(value));
    FNameBox->setFocus();
}

void TListPage::DeleteClick()
{
    QListWidgetItem* item = PickedEntry();
    if (!item)
        return;
    const QByteArray name = KeyOf(item);
    if (Dialogs::Guarded([&] { FConf->DeleteKey(FSpec.Section, name); }))
        emit Changed();
}

void TListPage::EnterClick()
{
    const bool password = FSpec.Value == TListPageSpec::TValue::Password;
    // Blanks are text: only a box with nothing in it counts as empty. A password may be.
    if (FNameBox->text().isEmpty() || (!password && FValueBox->text().isEmpty())) {
        Dialogs::ShowMessage(FSpec.EnterMessage);
        return;
    }
    if (!EntryText::Check(FNameBox->text(), FSpec.NameField))
        return;
    if (password ? !EntryText::Check(FValueBox->text(), FSpec.ValueField)
                 : !EntryText::CheckAddress(FValueBox->text(), FSpec.ValueField))
        return;
    if (!Ready())
        return;
    const QByteArray name = Cp936::Encode(FNameBox->text());
    const QByteArray value = Cp936::Encode(FValueBox->text());
    // A password is written through TConf's user call, which stores it protected.
    const bool written = Dialogs::Guarded([&] {
        if (password)
            FConf->WriteUser(name, value);
        else
            FConf->WriteValue(FSpec.Section, name, value);
    });
    if (!written)
        return;
    FNameBox->clear();
    FValueBox->clear();
    FNameBox->setFocus();
    emit Changed();
}
