package com.quarn.broker.plugin;

import zelisr.hook.Hook;

/**
 * A registry failure that carries a native message number, a trace text and the inserts of the
 * message. The native adapter reads these three through {@link #getNativeMessageNumber()},
 * {@link #getTraceText()} and {@link #getInserts()}.
 *
 * <p>Unchecked, so registry methods declare no throws clauses. Immutable and therefore safe to
 * share between threads. {@link #getMessage()} reads the fields directly (never the public
 * accessors), so printing an exception never runs a test hook and never fails because of an
 * insert whose {@code toString} misbehaves.
 */
public class RzException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    private static final RzException[] NO_NESTED = new RzException[0];

    private final long nativeMessageNumber;
    private final String traceText;
    private final Object[] inserts;

    /**
     * @param messageNumber native message number (the native side keeps its low 32 bits)
     * @param traceText     developer text for the trace
     * @param inserts       message inserts; copied; a null array stays null
     */
    public RzException(long messageNumber, String traceText, Object... inserts) {
        this.nativeMessageNumber = messageNumber;
        this.traceText = traceText;
        this.inserts = inserts == null ? null : inserts.clone();
    }

    private StackTraceElement origin() {
        StackTraceElement[] trace = getStackTrace();
        return trace.length == 0 ? null : trace[0];
    }

    public String getFileName() {
        if (Hook.ON) {
            Object r = Hook.beforeAccessor(this, "RzException.getFileName");
            if (r != Hook.PROCEED) {
                return (String) r;
            }
        }
        StackTraceElement e = origin();
        return e == null ? null : e.getFileName();
    }

    /** Line of the throwing frame, -1 when unknown. */
    public int getLineNumber() {
        if (Hook.ON) {
            Object r = Hook.beforeAccessor(this, "RzException.getLineNumber");
            if (r != Hook.PROCEED) {
                return (Integer) r;
            }
        }
        StackTraceElement e = origin();
        return e == null ? -1 : e.getLineNumber();
    }

    public String getMethodName() {
        if (Hook.ON) {
            Object r = Hook.beforeAccessor(this, "RzException.getMethodName");
            if (r != Hook.PROCEED) {
                return (String) r;
            }
        }
        StackTraceElement e = origin();
        return e == null ? null : e.getMethodName();
    }

    public long getNativeMessageNumber() {
        if (Hook.ON) {
            Object r = Hook.beforeAccessor(this, "RzException.getNativeMessageNumber");
            if (r != Hook.PROCEED) {
                return (Long) r;
            }
        }
        return nativeMessageNumber;
    }

    public String getTraceText() {
        if (Hook.ON) {
            Object r = Hook.beforeAccessor(this, "RzException.getTraceText");
            if (r != Hook.PROCEED) {
                return (String) r;
            }
        }
        return traceText;
    }

    /** A copy of the inserts, or null when the exception was made with a null array. */
    public Object[] getInserts() {
        if (Hook.ON) {
            Object r = Hook.beforeAccessor(this, "RzException.getInserts");
            if (r != Hook.PROCEED) {
                return (Object[]) r;
            }
        }
        return inserts == null ? null : inserts.clone();
    }

    /** Registry exceptions are never nested: always an empty array. */
    public RzException[] getNestedExceptions() {
        if (Hook.ON) {
            Object r = Hook.beforeAccessor(this, "RzException.getNestedExceptions");
            if (r != Hook.PROCEED) {
                return (RzException[]) r;
            }
        }
        return NO_NESTED;
    }

    /** No native exception stands behind a Java-raised one: always 0. */
    public long getNativeExceptionHandle() {
        if (Hook.ON) {
            Object r = Hook.beforeAccessor(this, "RzException.getNativeExceptionHandle");
            if (r != Hook.PROCEED) {
                return (Long) r;
            }
        }
        return 0L;
    }

    public String toLogString(Object value) {
        if (Hook.ON) {
            Object r = Hook.beforeAccessor(this, "RzException.toLogString", value);
            if (r != Hook.PROCEED) {
                return (String) r;
            }
        }
        return String.valueOf(value);
    }

    public boolean isInternal() {
        if (Hook.ON) {
            Object r = Hook.beforeAccessor(this, "RzException.isInternal");
            if (r != Hook.PROCEED) {
                return (Boolean) r;
            }
        }
        return false;
    }

    /** The catalogue the message number belongs to. */
    public String getMessageSource() {
        if (Hook.ON) {
            Object r = Hook.beforeAccessor(this, "RzException.getMessageSource");
            if (r != Hook.PROCEED) {
                return (String) r;
            }
        }
        return "zelisr";
    }

    /** The message number as upper-case hexadecimal, e.g. "C0002A01". */
    public String getMessageKey() {
        if (Hook.ON) {
            Object r = Hook.beforeAccessor(this, "RzException.getMessageKey");
            if (r != Hook.PROCEED) {
                return (String) r;
            }
        }
        return Long.toHexString(nativeMessageNumber).toUpperCase(java.util.Locale.ROOT);
    }

    /** Class of the throwing frame. */
    public String getClassName() {
        if (Hook.ON) {
            Object r = Hook.beforeAccessor(this, "RzException.getClassName");
            if (r != Hook.PROCEED) {
                return (String) r;
            }
        }
        StackTraceElement e = origin();
        return e == null ? null : e.getClassName();
    }

    /** The trace text followed by the inserts, e.g. {@code Policy already exists [t, n]}. */
    @Override
    public String getMessage() {
        StringBuilder text = new StringBuilder(String.valueOf(traceText));
        if (inserts != null && inserts.length > 0) {
            text.append(" [");
            for (int i = 0; i < inserts.length; i++) {
                if (i > 0) {
                    text.append(", ");
                }
                text.append(safeText(inserts[i]));
            }
            text.append(']');
        }
        return text.toString();
    }

    private static String safeText(Object insert) {
        try {
            return String.valueOf(insert);
        } catch (RuntimeException e) {
            return "<" + insert.getClass().getName() + ": toString failed>";
        }
    }
}
