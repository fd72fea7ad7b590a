#pragma once
// A desktop's screenshot backend for the real portal frontend (xdg-desktop-portal): the
// frontend forwards an application's request to org.freedesktop.impl.portal.Screenshot and,
// for a shot without picking, first asks org.freedesktop.impl.portal.Access whether the
// application may take one. This fake logs what it is sent and answers as told.

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

namespace orvane::test {

class FakePortalBackend : public QObject
{
    Q_OBJECT
public:
    static inline const QString SERVICE =
      QStringLiteral("org.freedesktop.impl.portal.desktop.orvanetest");

    FakePortalBackend();

    uint response = 0; // of the shot: 0 taken, 1 cancelled, 2 failed
    QString uri;
    uint access_response = 0;  // of the access question: 0 allowed
    QList<QVariantMap> shots;  // the options of each shot, as forwarded
    QStringList access_titles; // the title of each access question
};

class FakeScreenshotBackend : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.Screenshot")
    // From version 2 on, the frontend asks for access before a shot without picking.
    Q_PROPERTY(uint version READ version)
public:
    explicit FakeScreenshotBackend(FakePortalBackend *backend);
    uint version() const { return 2; }

public slots:
    uint Screenshot(const QDBusObjectPath &handle,
                    const QString &app_id,
                    const QString &parent_window,
                    const QVariantMap &options,
                    QVariantMap &results);

private:
    FakePortalBackend *m_backend;
};

class FakeAccessBackend : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.Access")
public:
    explicit FakeAccessBackend(FakePortalBackend *backend);

public slots:
    uint AccessDialog(const QDBusObjectPath &handle,
                      const QString &app_id,
                      const QString &parent_window,
                      const QString &title,
                      const QString &subtitle,
                      const QString &body,
                      const QVariantMap &options,
                      QVariantMap &results);

private:
    FakePortalBackend *m_backend;
};

} // namespace orvane::test
