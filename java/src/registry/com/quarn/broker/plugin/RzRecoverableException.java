package com.quarn.broker.plugin;

/**
 * A registry failure the caller can recover from (a missing or duplicate record, invalid policy
 * content). The native adapter recognises this class and its subclasses and raises a recoverable
 * native exception with this exception's message number and inserts.
 */
public class RzRecoverableException extends RzException {
    private static final long serialVersionUID = 1L;

    public RzRecoverableException(long messageNumber, String traceText, Object... inserts) {
        super(messageNumber, traceText, inserts);
    }
}
