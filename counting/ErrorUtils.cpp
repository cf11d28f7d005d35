/*
 * Rethrows the exception being handled so that the catch clauses can pick its text by type,
 * falling through to a general text.
 */
#include "ErrorUtils.h"

#include "CountingLogUtils.h"

QString CurrentErrorMessage()
{
    try {
        // Needs an exception in flight: outside a catch block this calls std::terminate.
        throw;
    } catch (const EQMKError &E) {
        if (!E.Message().isEmpty())
            return E.Message();
    } catch (const std::exception &E) {
        const QString Text = QString::fromLocal8Bit(E.what());
        if (!Text.isEmpty())
            return Text;
    } catch (...) {
        qCWarning(LogCounting) << "Caught an exception of a type that carries no message";
    }
    return QStringLiteral("An unexpected error occurred");
}
