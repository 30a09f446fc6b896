package com.quarn.broker.isr;

import com.quarn.broker.plugin.RzRecoverableException;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.ConcurrentNavigableMap;
import java.util.concurrent.ConcurrentSkipListMap;

/**
 * The in-memory registry behind {@link ISRAdapter}: policies by type and name, BTDs by name,
 * services by name and namespace, and the last repository settings.
 *
 * <p>Every operation is one atomic step on a concurrent map, so the store takes no lock and may
 * be used from any number of threads. Names are kept in {@link String#compareTo} order, which is
 * the order in which listings come out.
 */
final class RegistryStore {
    static final String POLICY_URI_PREFIX = "/apiv1/policy/";
    static final String BTD_URI_PREFIX = "/apiv1/business/businesstransactions/";
    static final String SERVICE_URI_PREFIX = "/apiv1/services/";

    /** type -> (name -> document). Emptied type maps stay; they list as empty. */
    private final ConcurrentHashMap<String, ConcurrentSkipListMap<String, String>> policies = new ConcurrentHashMap<>();

    /** name -> content. */
    private final ConcurrentSkipListMap<String, String> btds = new ConcurrentSkipListMap<>();

    /** (name, namespace) -> stored service. */
    private final ConcurrentSkipListMap<ServiceKey, Service> services = new ConcurrentSkipListMap<>();

    /** The seven repository settings in call order, or null before the first call. Never logged. */
    private volatile Object[] repositoryDetails;

    private record ServiceKey(String name, String namespace) implements Comparable<ServiceKey> {
        @Override
        public int compareTo(ServiceKey o) {
            int c = name.compareTo(o.name);
            return c != 0 ? c : namespace.compareTo(o.namespace);
        }
    }

    /** Service documents may be null, which a concurrent map cannot hold directly. */
    private record Service(String document) {
    }

    void clear() {
        policies.clear();
        btds.clear();
        services.clear();
        repositoryDetails = null;
    }

    static String policyUri(String type, String name) {
        return POLICY_URI_PREFIX + type + "/" + name;
    }

    static String btdUri(String name) {
        return BTD_URI_PREFIX + name;
    }

    static String serviceUri(String name, String namespace) {
        return SERVICE_URI_PREFIX + namespace + "/" + name;
    }

    /** A string as the call log and the constructor forms show it: quoted, or null. */
    static String quote(String s) {
        return s == null ? "null" : "\"" + s + "\"";
    }

    // ---- policies ----

    void createPolicy(ISRPolicy policy) {
        required(policy, "createPolicy", "policy");
        String type = required(policy.type(), "createPolicy", "policy type");
        String name = required(policy.name(), "createPolicy", "policy name");
        String document = required(policy.document(), "createPolicy", "policy document");
        if (policies.computeIfAbsent(type, t -> new ConcurrentSkipListMap<>()).putIfAbsent(name, document) != null) {
            throw new RzRecoverableException(ISRAdapter.MSG_POLICY_EXISTS, "Policy already exists", type, name);
        }
        policy.setUri(policyUri(type, name));
    }

    void updatePolicy(ISRPolicy policy) {
        required(policy, "updatePolicy", "policy");
        String type = required(policy.type(), "updatePolicy", "policy type");
        String name = required(policy.name(), "updatePolicy", "policy name");
        String document = required(policy.document(), "updatePolicy", "policy document");
        Map<String, String> ofType = policies.get(type);
        if (ofType == null || ofType.replace(name, document) == null) {
            throw policyNotFound(type, name);
        }
        policy.setUri(policyUri(type, name));
    }

    void getPolicy(ISRPolicy policy) {
        required(policy, "getPolicy", "policy");
        String type = required(policy.type(), "getPolicy", "policy type");
        String name = required(policy.name(), "getPolicy", "policy name");
        Map<String, String> ofType = policies.get(type);
        String document = ofType == null ? null : ofType.get(name);
        if (document == null) {
            throw policyNotFound(type, name);
        }
        policy.setStored(policyUri(type, name), document);
    }

    void deletePolicy(ISRPolicy policy) {
        required(policy, "deletePolicy", "policy");
        String type = required(policy.type(), "deletePolicy", "policy type");
        String name = required(policy.name(), "deletePolicy", "policy name");
        Map<String, String> ofType = policies.get(type);
        if (ofType == null || ofType.remove(name) == null) {
            throw policyNotFound(type, name);
        }
    }

    boolean policyExists(ISRPolicy policy) {
        required(policy, "policyExists", "policy");
        String type = required(policy.type(), "policyExists", "policy type");
        String name = required(policy.name(), "policyExists", "policy name");
        Map<String, String> ofType = policies.get(type);
        return ofType != null && ofType.containsKey(name);
    }

    /** The names of one type joined by single spaces; empty when there are none. */
    String policyNames(String type) {
        required(type, "getPolicyNames", "policy type");
        Map<String, String> ofType = policies.get(type);
        return ofType == null ? "" : String.join(" ", ofType.keySet());
    }

    ISRPolicy[] policiesWithoutDoc(String type) {
        required(type, "getPoliciesWithoutDoc", "policy type");
        Map<String, String> ofType = policies.get(type);
        if (ofType == null) {
            return new ISRPolicy[0];
        }
        List<ISRPolicy> out = new ArrayList<>();
        for (String name : ofType.keySet()) {
            out.add(policyWithoutDoc(type, name));
        }
        return out.toArray(new ISRPolicy[0]);
    }

    static ISRPolicy policyWithoutDoc(String type, String name) {
        return ISRPolicy.stored(type, name, null, policyUri(type, name));
    }

    private static RzRecoverableException policyNotFound(String type, String name) {
        return new RzRecoverableException(ISRAdapter.MSG_POLICY_NOT_FOUND, "Policy does not exist", type, name);
    }

    // ---- business transaction definitions ----

    void createBTD(BTDDocument btd) {
        required(btd, "createBTD", "BTD");
        String name = required(btd.name(), "createBTD", "BTD name");
        String content = required(btd.content(), "createBTD", "BTD content");
        if (btds.putIfAbsent(name, content) != null) {
            throw new RzRecoverableException(ISRAdapter.MSG_BTD_EXISTS, "BTD already exists", name);
        }
        btd.setUri(btdUri(name));
    }

    void updateBTD(BTDDocument btd) {
        required(btd, "updateBTD", "BTD");
        String name = required(btd.name(), "updateBTD", "BTD name");
        String content = required(btd.content(), "updateBTD", "BTD content");
        if (btds.replace(name, content) == null) {
            throw btdNotFound(name);
        }
        btd.setUri(btdUri(name));
    }

    void getBTD(BTDDocument btd) {
        required(btd, "getBTD", "BTD");
        String name = required(btd.name(), "getBTD", "BTD name");
        String content = btds.get(name);
        if (content == null) {
            throw btdNotFound(name);
        }
        btd.setStored(btdUri(name), content);
    }

    void deleteBTD(String name) {
        required(name, "deleteBTD", "BTD name");
        if (btds.remove(name) == null) {
            throw btdNotFound(name);
        }
    }

    boolean btdExists(String name) {
        required(name, "btdExists", "BTD name");
        return btds.containsKey(name);
    }

    /** Every BTD with name, content and URI, in name order. */
    BTDDocument[] btds() {
        List<BTDDocument> out = new ArrayList<>();
        for (Map.Entry<String, String> e : btds.entrySet()) {
            out.add(BTDDocument.stored(e.getKey(), e.getValue(), btdUri(e.getKey())));
        }
        return out.toArray(new BTDDocument[0]);
    }

    private static RzRecoverableException btdNotFound(String name) {
        return new RzRecoverableException(ISRAdapter.MSG_BTD_NOT_FOUND, "BTD does not exist", name);
    }

    // ---- integration services ----

    void createService(ISRService service) {
        required(service, "createService", "service");
        String name = required(service.name(), "createService", "service name");
        String namespace = required(service.namespace(), "createService", "service namespace");
        if (services.putIfAbsent(new ServiceKey(name, namespace), new Service(service.document())) != null) {
            throw new RzRecoverableException(ISRAdapter.MSG_SERVICE_EXISTS, "Service already exists", name, namespace);
        }
        service.setUri(serviceUri(name, namespace));
    }

    boolean serviceExists(ISRService service) {
        required(service, "serviceExists", "service");
        String name = required(service.name(), "serviceExists", "service name");
        String namespace = required(service.namespace(), "serviceExists", "service namespace");
        return services.containsKey(new ServiceKey(name, namespace));
    }

    /** All services of that name, namespaces in order; "" sorts before every other namespace. */
    private ConcurrentNavigableMap<ServiceKey, Service> named(String name) {
        return services.subMap(new ServiceKey(name, ""), true, new ServiceKey(name + "\0", ""), false);
    }

    /** The service of that name in the first namespace, or null when there is none. */
    ISRService getService(String name) {
        required(name, "getService", "service name");
        Map.Entry<ServiceKey, Service> e = named(name).firstEntry();
        if (e == null) {
            return null;
        }
        ServiceKey k = e.getKey();
        return ISRService.stored(k.name(), k.namespace(), e.getValue().document(), serviceUri(k.name(), k.namespace()));
    }

    /** Deletes the services of that name in every namespace. */
    void deleteService(String name) {
        required(name, "deleteService", "service name");
        boolean removed = false;
        for (ServiceKey k : named(name).keySet()) {
            removed |= services.remove(k) != null;
        }
        if (!removed) {
            throw new RzRecoverableException(ISRAdapter.MSG_SERVICE_NOT_FOUND, "Service does not exist", name);
        }
    }

    /** Every service by name and namespace, without document, in order. */
    ISRService[] servicesWithoutDoc() {
        List<ISRService> out = new ArrayList<>();
        for (ServiceKey k : services.keySet()) {
            out.add(ISRService.listed(k.name(), k.namespace(), serviceUri(k.name(), k.namespace())));
        }
        return out.toArray(new ISRService[0]);
    }

    static ISRService serviceWithoutDoc(String name, String namespace) {
        return ISRService.listed(name, namespace, serviceUri(name, namespace));
    }

    // ---- repository settings ----

    void setRepositoryDetails(Object[] settings) {
        repositoryDetails = settings.clone();
    }

    Object[] repositoryDetails() {
        Object[] d = repositoryDetails;
        return d == null ? null : d.clone();
    }

    private static <T> T required(T value, String operation, String what) {
        if (value == null) {
            throw new RzRecoverableException(ISRAdapter.MSG_ARGUMENT_MISSING, "Required argument is null", operation, what);
        }
        return value;
    }
}
