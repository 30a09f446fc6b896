package zelisr.script;

import com.quarn.broker.plugin.RzRecoverableException;

/** A recoverable exception of a subclass, thrown by {@link Script#failKnownSubclass}. */
public class ScriptedRecoverableException extends RzRecoverableException {
    private static final long serialVersionUID = 1L;

    public ScriptedRecoverableException(long messageNumber, String traceText, Object... inserts) {
        super(messageNumber, traceText, inserts);
    }
}
