#pragma once

#include "support/qml_warnings.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

namespace plr::testing {

// A real view from the app's QML modules, rendered headless and pressed by objectName as a
// person would. Any QML warning while it lives fails the test.
class QuickViewDriver {
public:
    explicit QuickViewDriver(QSize size = {390, 844}) {
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(size);
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
    }
    ~QuickViewDriver() {
        view.setSource({});
        EXPECT_TRUE(warnings_.seen().isEmpty()) << warnings_.seen().join('\n').toStdString();
    }

    // `url` as "qrc:/Pelorin/Screens/Wallet/HistoryView.qml".
    QQuickItem* show(const QString& url) {
        view.setSource(QUrl(url));
        EXPECT_EQ(view.status(), QQuickView::Ready);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        return view.rootObject();
    }

    // The visible item of that name drawn on top, or nullptr.
    QQuickItem* find(const QString& name, QQuickItem* from = nullptr) {
        QQuickItem* root = from ? from : view.contentItem();
        if (root->objectName() == name && root->isVisible())
            return root;
        // Later children are drawn on top: a cover wins over what it covers.
        const auto children = root->childItems();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (!(*it)->isVisible())
                continue;
            if (QQuickItem* found = find(name, *it))
                return found;
        }
        return nullptr;
    }

    bool click(const QString& name) {
        QQuickItem* item = find(name);
        if (!item || !item->isEnabled())
            return false;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
        return true;
    }

    QString text(const QString& name) {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QString();
    }

    // Lets bindings, layouts and the scene graph settle.
    void settle() {
        QCoreApplication::processEvents();
        if (view.isExposed())
            view.grabWindow();
    }

private:
    // Declared before the view: it outlives it, so the view's teardown warnings count too.
    QmlWarnings warnings_;

public:
    QQuickView view;
};

} // namespace plr::testing
